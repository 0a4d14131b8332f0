// Main-menu letter Q: QSL labels or cards for a range of QSOs, and the issued marks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "print/print_settings.h"
#include "qsl/qsl_definition.h"
#include "qsl/qsl_texts.h"

namespace tarnik {

// What menu Q takes from the run; the main menu's glue fills it from the settings file.
struct QslSettings {
    PrintSettings print;          // printer type, the sink, the open data files
    bool by_definition = false;   // ＱＳＬの印刷: definition file ("*") or labels (blank)
    std::string definition_stem;  // QSLｶｰﾄﾞ定義ﾌｧｲﾙ, trailing blanks removed
    std::string definition_folder;
    BandTextTable bands;
    QslComments comments;
    long start_number = 1;
    std::string area1_prefix_list;

    std::function<void(long)> store_start_number;
    std::function<void(const std::string&)> store_band_texts;  // the 1935 bytes
    std::function<std::string()> read_comments;                // the 378 bytes as stored now
    std::function<void(const std::string&)> store_comments;
    // A QSO was marked as its card was issued (the backup start number follows it).
    std::function<void(std::uint32_t n)> record_changed;
    // The record browser on a start record; returns the record it ended on. Absent: the
    // start stays as typed.
    std::function<std::uint32_t(std::uint32_t)> browse;
};

// What the QSL screen keeps for the rest of the run.
struct QslScreenState {
    int band_choice = BAND_TEXT_DATA_BAND;  // the band text chosen last (choose_band_text)
    std::size_t comment_index = 0;          // the comment line chosen last (qsl_comment_dialog)
};
QslScreenState& qsl_screen_state();
// Back to the start-of-run state (tests).
void reset_qsl_screen_state();

void qsl_print_screen(QslSettings& s, DbfTable& qso, CompanionFile& companion);
// The band texts and the four adjustments; true when the operator saved them.
bool qsl_settings_screen(QslSettings& s);
// 0-15, BAND_CHOICE_ESC or BAND_CHOICE_SKIP; the choice is kept for the next call.
int choose_band_text(const BandTextTable& bands, const QsoRecord& q);
// The comment line of a card; false on ESC. The index is kept for the next call.
bool qsl_comment_dialog(QslComments& comments);

// The path of the definition file: the stem and ".QSL" in the folder of the settings file.
std::string qsl_definition_path(const QslSettings& s);

}  // namespace tarnik
