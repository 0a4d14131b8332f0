// What the print screens take from the run: the settings values they use, the files they
// must never write over, and the way to the operator's printer. Filled by the main menu's
// glue from the settings file and the open data files.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/companion_file.h"
#include "db/output_target.h"
#include "db/qso_record.h"
#include "platform/printer_sink.h"
#include "print/printer.h"

namespace tarnik {

struct PrintSettings {
    int printer_type = PRINTER_ESCP;  // プリンタタイプ
    int left_margin = 0;              // 印刷ﾚﾌﾄﾏｰｼﾞﾝ
    int lines_per_page = 0;           // 印字行数; below 1 counts as 5
    char output_drive = 'A';          // テキストファイル出力
    // The log-list definition: its stem (ﾛｸﾞﾘｽﾄ定義ﾌｧｲﾙ, trailing blanks removed) and the
    // folder of the settings file it lies in.
    std::string definition_stem;
    std::string definition_folder;
    long log_list_start = 1;
    // Keeps a new log-list start number in the settings (memory and file).
    std::function<void(long)> store_log_list_start;
    // A DOS path as the operator types it ("A:LOGLST.TXT") to the file it names.
    std::function<std::string(const std::string&)> map_path;
    // The files of the run no output may replace (the open data files, the settings, the
    // loaded definitions and reference sources), taken once by the run.
    ProtectedFiles data_files;
    // The printer: the sink the operator chose (make_printer_sink) unless a test gives one.
    std::string home;
    std::function<std::unique_ptr<platform::PrinterSink>()> make_sink;
    // The 220-byte entry form of a QSO, for the !X directive (none: !X gives nothing).
    std::function<std::string(const QsoRecord&, const CompanionEntry&)> entry_form_image;

    int records_per_page() const { return lines_per_page < 1 ? 5 : lines_per_page; }
    std::string margin() const { return std::string(static_cast<std::size_t>(left_margin > 0 ? left_margin : 0), ' '); }
};

// The printer sink for one job of these settings.
std::unique_ptr<platform::PrinterSink> open_printer_sink(const PrintSettings& s);
// The log-list definition file: the stem and ".CFG" in the settings file's folder, found
// whatever the case of its name.
std::string log_list_definition_path(const PrintSettings& s);

}  // namespace tarnik
