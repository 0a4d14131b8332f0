/*
 * Puts out the log in locator order by stepping forward through the index and handing each record
 * with a locator to the log-list engine. The walk itself knows nothing of printer or file; the
 * screen function loads the layout, opens the target, runs the walk and then ends the output. The
 * result of the walk is passed back unchanged, so that the menu can ask for a rebuild when the
 * index is out of step.
 */
#include "awards/locator_list.h"

#include <cstring>
#include <memory>

#include "awards/wkd_cfm_list.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/qso_record.h"
#include "print/output_file.h"
#include "print/print_job.h"
#include "console/palette.h"

namespace tarnik {

LocatorWalk list_in_locator_order(IndexFile& gl, DbfTable& qso, CompanionFile* companion, LogListEngine& engine,
                                  const std::function<std::string(const QsoRecord&, const CompanionEntry&)>& form,
                                  const std::function<bool()>& stop, const std::function<void(long)>& progress) {
    long counter = 1;
    std::uint8_t data[QSO_DATA_LENGTH];
    // Record number 0 marks the end of the index, so an empty index gives Done with nothing
    // listed.
    for (std::uint32_t r = ndx_first(gl); r != 0; r = ndx_next(gl)) {
        if (stop && stop()) return LocatorWalk::Stopped;
        const std::string_view key = ndx_current_key(gl).substr(0, 6);
        // QSOs without a locator have a blank key; they are skipped before the table is read and
        // take no counter number.
        if (key.find_first_not_of(' ') == std::string_view::npos) continue;
        if (dbf_read(qso, r, data) != err::OK) return LocatorWalk::OutOfStep;
        QsoRecord rec;
        qso_unpack(data, rec);
        // The key must still match the record: a QSO whose locator changed after the index was
        // built would otherwise be listed in the wrong place.
        if (std::string_view(rec.gl.data(), 6) != key) return LocatorWalk::OutOfStep;
        CompanionEntry texts;
        // An offset of 0 means the QSO has no companion entry; texts then keeps its default
        // contents.
        if (companion && companion->is_open() && rec.ofs != 0) companion_read(*companion, rec.ofs, texts);
        LogListRecord line{&rec, &texts, r, {}};
        if (form) line.form = form(rec, texts);
        if (engine.list_record_paged(line, counter)) return LocatorWalk::Stopped;
        if (progress) progress(counter);
        ++counter;
    }
    return LocatorWalk::Done;
}

namespace {

// The text file of option 4, checked and opened; false when the operator left with ESC.
bool open_list_file(const AwardsFiles& f, const AwardsSettings& s, OutputFile& out, std::string& shown) {
    OutputPathContext c{s.output_drive, s.output_path, s.print.data_files};
    c.protect.add(f.qso_table_path);
    if (!s.print.definition_stem.empty()) c.protect.add(log_list_definition_path(s.print));
    // Opening the file is passed in as a callback, so the file is already open when an answer
    // comes back.
    const auto a = ask_output_path(c, "LOGLST.TXT", OutputPathPrompt{19, 13, 39, palette::GREEN},
                                   [&out](const std::string& path) { return out.open(path); });
    if (!a) return false;
    shown = a->shown;
    return true;
}

}  // namespace

LocatorWalk list_by_locator(IndexFile& gl, AwardsFiles& f, const AwardsSettings& s, bool to_printer) {
    LogListDefinition def;
    if (!load_log_list_definition(log_list_definition_path(s.print), s.print.definition_stem, def))
        return LocatorWalk::Stopped;
    OutputFile file;
    std::string shown;
    // For the printer the first test already fails, so no path is asked for.
    if (!to_printer && !open_list_file(f, s, file, shown)) {
        clear_row(19);
        return LocatorWalk::Stopped;
    }
    clear_row(19);
    put_text(28, position_word(19, palette::MAGENTA_BLINK), "出 力 中 ..");
    const auto stop = [] { return poll_key() == KEY_ESC; };
    const auto progress = [](long n) { put_textf(68, position_word(1, palette::WHITE), "%ld 件", n); };
    LocatorWalk w = LocatorWalk::Done;
    if (to_printer) {
        // Declared before the job, which refers to it, and therefore destroyed after it.
        std::unique_ptr<platform::PrinterSink> sink = open_printer_sink(s.print);
        PrintJob job(*sink);
        Printer printer{job, s.print.printer_type};
        LogListEngine engine(def, ListTarget{&printer, s.print.margin(), nullptr}, s.print.records_per_page());
        engine.whole_calls = f.whole_calls;
        w = list_in_locator_order(gl, *f.qso, f.companion, engine, s.print.entry_form_image, stop, progress);
        // Must come before finish_print_job, which runs in both cases. An index out of step
        // abandons the job just as ESC does.
        if (w != LocatorWalk::Done) job.abandon();
        clear_row(19);
        finish_print_job(job);
        return w;
    }
    LogListEngine engine(def, ListTarget{nullptr, {}, &file}, s.print.records_per_page());
    engine.whole_calls = f.whole_calls;
    w = list_in_locator_order(gl, *f.qso, f.companion, engine, s.print.entry_form_image, stop, progress);
    clear_row(19);
    // What was listed before ESC is kept, as in menu P; the file takes its name complete.
    if (const int err = file.commit(); err != 0) {
        put_textf(6, position_word(22, palette::YELLOW_REVERSE), " ※ %s を書き込めません：%s ※ \a", shown.c_str(),
                  output_failure_reason(err, 30).c_str());
        flush_and_read_key();
        clear_row(22);
    }
    // A failed commit has only been shown on the screen; the value returned still tells how the
    // walk ended.
    return w;
}

}  // namespace tarnik
