// What one run of the system gives every screen and engine call: the open data files, the
// loaded settings, the start-up options, the printer choice, the path mapping and the files
// no output may replace. The application holds it for the run (the settings are loaded into
// it at start-up, the rest is filled once the data files are open) and hands it to each
// screen it opens, which passes it down as a parameter; a screen never reaches for these
// through a global.
//
//   MEMBER           FILLED FROM
//   files            the data files opened at start-up (closed and opened again around the
//                    shell escape and a fatal error; the object stays the same)
//   settings         the settings file, loaded into it at start-up (its named setters write
//                    the file; the settings screens edit it in place)
//   options          the command line (-p -o -q -i)
//   home             the home folder (help texts, the printer file, the print folder)
//   printer          the printer the operator chose (TARNIK_PRINTER or the printer file),
//                    asked at every job, so that a changed printer file counts
//   to_path          a name as the operator types it (drive letter, "\") to its POSIX path
//   output_folder    the folder a drive letter of the settings stands for, for outputs
//   protected_files  the run's data files by device and inode, taken again each time a
//                    screen opens (a sort or a join puts a new QSO table in place) and
//                    compared with the files under their names at each check
//   reference_data   the loaded call-sign reference sets (V, W, E), owned by the application's
//                    state; only app and refdata look inside (a screen below them reaches the
//                    sets through a hook that app fills and that is called with the context)
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "db/log_files.h"
#include "db/output_target.h"
#include "db/whole_calls.h"
#include "platform/printer_sink.h"
#include "settings/settings_file.h"

namespace tarnik {

struct ReferenceData;  // refdata/reference_data.h

// The start-up options the screens follow.
struct RunOptions {
    bool reuse_last_date_time = false;          // -p: DATE and TIME of the newest QSO as the proposal
    bool report_auto_off = false;               // -o: the tone digit of the reports is left alone
    bool clear_qth_after_copy = false;          // -q: QSOs are stored without QTH
    std::optional<std::uint16_t> link_segment;  // -i: the form is published under this number
};

struct RunContext {
    LogFiles* files = nullptr;
    Settings settings;
    RunOptions options;
    std::string home;
    std::function<platform::SinkChoice()> printer;
    std::function<std::string(const std::string& typed)> to_path;
    std::function<std::string(char drive)> output_folder;
    ProtectedFiles protected_files;
    // The whole calls kept beside the log for QSOs whose record holds a part of the call, as a
    // screen that shows calls last read them.
    WholeCalls whole_calls;
    // The run's reference sets; null: none (a context without the application's state).
    ReferenceData* reference_data = nullptr;

    // The files; a context without files reads as a log with every file closed.
    LogFiles& log() const {
        static LogFiles none;
        return files ? *files : none;
    }
};

}  // namespace tarnik
