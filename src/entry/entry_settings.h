// The values of the settings and of the start-up options that the entry screen and its field
// editors use, as one plain record. The application fills it from its settings each time the
// entry screen opens (and after the settings screens changed them), so that this library never
// needs the application's own types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tarnik {

constexpr int ENTRY_EDIT_ITEM_COUNT = 15;   // the letters of FIELD_ORDER
constexpr int ENTRY_BAND_MEMORY_COUNT = 9;  // f･12 .. f･20

// Bits of fep_fields ("FEP起動項目"): the input method is switched on for these text fields.
constexpr std::uint8_t ENTRY_FEP_CODE = 1, ENTRY_FEP_NAME = 2, ENTRY_FEP_QTH = 4,
                       ENTRY_FEP_RMKS1 = 8, ENTRY_FEP_RMKS2 = 16;

struct EntrySettings {
    // "ﾒｲﾝﾊﾞﾝﾄﾞ" (4 characters), "ﾓｰﾄﾞ" (3), "RSTﾘﾎﾟｰﾄ" (3), "QSL初期値" (1).
    std::string main_band = "7   ";
    std::string mode = "SSB";
    std::string rst = "59 ";
    char qsl_initial = ' ';
    // "時刻の設定": false JST, true UTC.
    bool utc = false;
    // "QSOﾃﾞｰﾀ書き込み": false " 更 新 毎 " (commit after every registration), true " 終 了 時 "
    // (headers stored when the files are closed at the end of the run).
    bool write_at_exit = false;
    // "データ入力時の編集項目": flag i belongs to letter i of FIELD_ORDER; "*" visited by Return,
    // ↓ and ↑, a blank skipped.
    std::array<char, ENTRY_EDIT_ITEM_COUNT> edit_item_flags = {'*', '*', '*', '*', '*', '*', '*', '*',
                                                               '*', '*', '*', '*', '*', '*', '*'};
    // The nine band memories f･12 .. f･20, 4 characters each.
    std::array<std::string, ENTRY_BAND_MEMORY_COUNT> band_memories{};
    // "FEP起動項目" (ENTRY_FEP_* bits).
    std::uint8_t fep_fields = 0;
    // The fixed remark texts "REMARKS１ =>" and "REMARKS２ =>" (54 characters each; all blanks
    // when none is set).
    std::string remarks1_default = std::string(54, ' ');
    std::string remarks2_default = std::string(54, ' ');
    // The area-1 prefix list (the settings' two lines of 64 characters taken as one text): a
    // call sign whose first three, or else first two, characters occur in it is in area 1.
    std::string area1_prefix_list = std::string(128, ' ');

    // Start-up options.
    bool reuse_last_date_time = false;  // -p: DATE and TIME of the newest QSO as the proposal
    bool report_auto_off = false;       // -o: the tone digit of the reports is left alone
    bool clear_qth_after_copy = false;  // -q: QSOs are stored without QTH
    std::optional<std::uint16_t> link_segment;  // -i: the form is published under this number
};

// The values in force for this run.
EntrySettings& entry_settings();

}  // namespace tarnik
