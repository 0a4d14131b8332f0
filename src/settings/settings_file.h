// The settings file TARNIK.SET: the user's preferences and a few counters kept between runs.
// It is a table file of 140-byte records (at least 31); the field descriptors of its header
// are not used, the records are addressed by byte offset. Record r offset o is byte o of
// record r, offset 0 being the deletion flag; in memory a record is held without that flag,
// so record offset o is index o - 1 of a SettingsRecord.
//
// Record 1, the main settings:
//   OFFSET  SIZE  DESCRIPTION
//   1       6     last counted QSO record (the Wkd/Cfm check)
//   13      18    MY CALL: the station's call or name (title line)
//   32      1     FEP起動項目: bit set 1 CODE, 2 NAME, 4 QTH, 8 RMKS1, 16 RMKS2
//   33      1     QSOﾃﾞｰﾀ書き込み: blank at every update, "*" at exit
//   34      4     ﾒｲﾝﾊﾞﾝﾄﾞ: default band text
//   38      3     ﾓｰﾄﾞ: default mode
//   41      6     start number of the log list
//   47      1     終了時にﾊﾞｯｸｱｯﾌﾟ: "*" back up at exit, blank no
//   48      2     印刷ﾚﾌﾄﾏｰｼﾞﾝ: blanks before every printed line, decimal
//   57      36    band memories f･12 .. f･20: nine texts of 4 characters
//   93      8     ﾛｸﾞﾘｽﾄ定義ﾌｧｲﾙ: stem of the log-list definition (".CFG")
//   103     17    widths of the 17 items of the export table, one byte each
//   120     1     QSL初期値: default QSL mark of a new QSO
//   126     1     プリンタタイプ: "0" FM, "1" PC-PR, "2" ESC/P series
//   127     1     時刻の設定: blank JST, "*" UTC
//   128     3     RSTﾘﾎﾟｰﾄ: default report
//   131     2     印字行数: records per printed page, decimal
//   133     1     ＱＳＬの印刷: "*" definition file, blank standard labels
//   134     6     start number of QSL printing
//   (7-12, 31, 50-56, 101-102 and 121-125 hold nothing the system reads)
//
// Record 2:
//   1       135   texts 1-9 of the function-key strings, 15 characters each (";" ends one early)
//   136     1     作業ドライブ: drive letter of work files
//   137     1     テキストファイル出力: drive letter of text output files
//   138     2     データ入力時の編集項目: 16-bit set, little-endian; bit i: entry field i is
//                 visited (DATE TIME HIS MY FREQ MODE CODE G･L NAME QTH QSL RMK1 RMK2 SEND RCV)
//
// Record 3:   1 128 the area-1 prefix list (two lines of 64); 131 8 stem of the QSL definition
// Record 4:   the backup state (settings/backup_state.h)
// Record 5 on: the band texts of QSL printing; record 20 on (828 bytes): the shell's command
//   history; record 26 on: the QSL comments
// Record 30:  1 54 default REMARKS1, 55 separator, 56 54 default REMARKS2, 110 separator
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbf_table.h"
#include "db/convert_export.h"
#include "db/error_code.h"
#include "db/settings_text_areas.h"

namespace tarnik {

constexpr std::size_t SETTINGS_DATA_LENGTH = SETTINGS_RECORD_LENGTH - 1;
constexpr std::uint32_t SETTINGS_MIN_RECORDS = 31;

using SettingsRecord = std::array<char, SETTINGS_DATA_LENGTH>;

// One area of a settings record, by record offset (1-139) and width.
struct SettingsField {
    std::size_t offset;
    std::size_t width;
};

namespace settings_field {
// Record 1.
constexpr SettingsField LAST_COUNTED_RECORD{1, 6};
constexpr SettingsField MY_CALL{13, 18};
constexpr SettingsField FEP_FIELDS{32, 1};
constexpr SettingsField QSO_WRITE_TIMING{33, 1};
constexpr SettingsField MAIN_BAND{34, 4};
constexpr SettingsField DEFAULT_MODE{38, 3};
constexpr SettingsField LOG_LIST_START_NUMBER{41, 6};
constexpr SettingsField BACKUP_ON_EXIT{47, 1};
constexpr SettingsField LEFT_MARGIN{48, 2};
constexpr SettingsField BAND_MEMORY{57, 36};
constexpr SettingsField LOG_LIST_DEFINITION{93, 8};
constexpr SettingsField EXPORT_WIDTHS{103, 17};
constexpr SettingsField QSL_INITIAL{120, 1};
constexpr SettingsField PRINTER_TYPE{126, 1};
constexpr SettingsField TIME_ZONE{127, 1};
constexpr SettingsField DEFAULT_RST{128, 3};
constexpr SettingsField PRINT_LINES{131, 2};
constexpr SettingsField QSL_PRINT_STYLE{133, 1};
constexpr SettingsField QSL_START_NUMBER{134, 6};
// Record 2.
constexpr SettingsField FUNCTION_KEY_TEXTS{1, 135};
constexpr SettingsField WORK_DRIVE{136, 1};
constexpr SettingsField OUTPUT_DRIVE{137, 1};
constexpr SettingsField EDIT_ITEMS{138, 2};
// Record 3.
constexpr SettingsField AREA1_PREFIX_LIST{1, 128};
constexpr SettingsField QSL_DEFINITION{131, 8};
// Record 30.
constexpr SettingsField REMARKS1_DEFAULT{1, 54};
constexpr SettingsField REMARKS2_DEFAULT{56, 54};
constexpr SettingsField REMARKS_AREA{1, 109};  // both texts and the separator between them
}  // namespace settings_field

constexpr std::uint32_t SETTINGS_MAIN_RECORD = 1;
constexpr std::uint32_t SETTINGS_KEYS_RECORD = 2;
constexpr std::uint32_t SETTINGS_AREA_RECORD = 3;
constexpr std::uint32_t SETTINGS_BACKUP_RECORD = 4;
constexpr std::uint32_t SETTINGS_REMARKS_RECORD = 30;

constexpr int BAND_MEMORY_COUNT = 9;
constexpr std::size_t BAND_MEMORY_WIDTH = 4;
constexpr int FUNCTION_KEY_TEXT_COUNT = 9;  // texts 1-9; text 0 is the system's name
constexpr std::size_t FUNCTION_KEY_TEXT_WIDTH = 15;
constexpr int EDIT_ITEM_COUNT = 15;
constexpr std::size_t PREFIX_LINE_WIDTH = 64;

// Bits of FEP起動項目.
constexpr std::uint8_t FEP_CODE = 1, FEP_NAME = 2, FEP_QTH = 4, FEP_RMKS1 = 8, FEP_RMKS2 = 16;

// The largest width of each export item (CALL POTBL DATE TIME HIS MY FREQ MODE CODE GL NAME
// QTH QSL RMKS1 RMKS2 SEND RCV); widths read from the file are kept within these.
extern const std::array<std::uint8_t, EXPORT_ITEM_COUNT> EXPORT_WIDTH_LIMITS;

// The text of a field (its bytes as they stand) and its replacement (padded with blanks or
// cut to the width).
std::string field_text(const SettingsRecord& r, SettingsField f);
void set_field_text(SettingsRecord& r, SettingsField f, std::string_view text);
inline char& field_byte(SettingsRecord& r, SettingsField f) { return r[f.offset - 1]; }
inline char field_byte(const SettingsRecord& r, SettingsField f) { return r[f.offset - 1]; }

// The decimal value of a field's text (leading blanks skipped, digits up to the first other
// byte); 0 when it holds no digit.
int field_number(const SettingsRecord& r, SettingsField f);

SettingsRecord blank_settings_record();

// The one-byte choices of record 1 (each byte as stored: "*" or blank, "0"-"2" for the printer).
enum class SettingsChoice { QslPrintStyle, PrinterType, TimeZone, BackupOnExit, QsoWriteTiming };

struct Settings {
    std::string path;  // the settings file; empty until loaded

    // The records held in memory (records 1, 2, 3, 4 and 30).
    SettingsRecord main = blank_settings_record();
    SettingsRecord keys = blank_settings_record();
    SettingsRecord area = blank_settings_record();
    SettingsRecord backup = blank_settings_record();
    SettingsRecord remarks = blank_settings_record();
    // Records 2, 3 and 30 as the file holds them (read at start-up, kept up to date by every
    // write), to see what the second settings screen changed.
    SettingsRecord keys_stored = blank_settings_record();
    SettingsRecord area_stored = blank_settings_record();
    SettingsRecord remarks_stored = blank_settings_record();

    // Values derived from the records whenever they are loaded or edited.
    int printer_type = 0;  // 0 FM, 1 PC-PR, 2 ESC/P series
    int left_margin = 0;
    std::string log_list_definition;  // stem without trailing blanks
    std::string qsl_definition;       // stem without trailing blanks
    char work_drive = 'A';            // A-Z (any other byte of the file is taken as A)
    char output_drive = 'A';
    std::array<char, EDIT_ITEM_COUNT> edit_item_flags{};  // "*" visited, blank skipped
    // The ten texts SHIFT+f･1 .. SHIFT+f･10 insert; text 0 is "Kolvo TARNIK", texts 1-9 are cut
    // at their first ";".
    std::array<std::string, 10> function_key_strings{};

    // Record 1 by name.
    std::string my_call() const { return field_text(main, settings_field::MY_CALL); }
    std::string main_band() const { return field_text(main, settings_field::MAIN_BAND); }
    std::string default_mode() const { return field_text(main, settings_field::DEFAULT_MODE); }
    std::string default_rst() const { return field_text(main, settings_field::DEFAULT_RST); }
    int print_lines() const { return field_number(main, settings_field::PRINT_LINES); }
    std::string last_counted_record_text() const { return field_text(main, settings_field::LAST_COUNTED_RECORD); }
    int log_list_start_number() const { return field_number(main, settings_field::LOG_LIST_START_NUMBER); }
    int qsl_start_number() const { return field_number(main, settings_field::QSL_START_NUMBER); }
    std::uint8_t fep_fields() const { return static_cast<std::uint8_t>(field_byte(main, settings_field::FEP_FIELDS)); }
    bool utc() const { return field_byte(main, settings_field::TIME_ZONE) == '*'; }
    bool write_at_exit() const { return field_byte(main, settings_field::QSO_WRITE_TIMING) == '*'; }
    bool backup_on_exit() const { return field_byte(main, settings_field::BACKUP_ON_EXIT) == '*'; }
    bool qsl_by_definition() const { return field_byte(main, settings_field::QSL_PRINT_STYLE) == '*'; }
    char qsl_initial() const { return field_byte(main, settings_field::QSL_INITIAL); }
    std::string band_memory(int k) const;  // k 0-8, 4 characters
    std::uint8_t export_width(int item) const {
        return static_cast<std::uint8_t>(
            main[settings_field::EXPORT_WIDTHS.offset - 1 + static_cast<std::size_t>(item)]);
    }
    // The texts of record 1 as they stand, and their replacements in memory (padded with blanks
    // or cut to the width); store_main_record writes the record.
    std::string print_lines_text() const { return field_text(main, settings_field::PRINT_LINES); }
    std::string left_margin_text() const { return field_text(main, settings_field::LEFT_MARGIN); }
    std::string qsl_initial_text() const { return field_text(main, settings_field::QSL_INITIAL); }
    std::string log_list_definition_text() const { return field_text(main, settings_field::LOG_LIST_DEFINITION); }
    char choice(SettingsChoice c) const;
    void set_my_call(std::string_view t) { set_field_text(main, settings_field::MY_CALL, t); }
    void set_main_band(std::string_view t) { set_field_text(main, settings_field::MAIN_BAND, t); }
    void set_default_mode(std::string_view t) { set_field_text(main, settings_field::DEFAULT_MODE, t); }
    void set_default_rst(std::string_view t) { set_field_text(main, settings_field::DEFAULT_RST, t); }
    void set_print_lines_text(std::string_view t) { set_field_text(main, settings_field::PRINT_LINES, t); }
    void set_left_margin_text(std::string_view t) { set_field_text(main, settings_field::LEFT_MARGIN, t); }
    void set_qsl_initial_text(std::string_view t) { set_field_text(main, settings_field::QSL_INITIAL, t); }
    void set_log_list_definition_text(std::string_view t) {
        set_field_text(main, settings_field::LOG_LIST_DEFINITION, t);
    }
    void set_fep_fields(std::uint8_t bits) { field_byte(main, settings_field::FEP_FIELDS) = static_cast<char>(bits); }
    void set_band_memory(int k, std::string_view t);  // k 0-8
    void set_choice(SettingsChoice c, char byte);
    // Record 1 as the settings file holds it (blanks when it cannot be read), and the record in
    // memory written over it.
    SettingsRecord main_record_in_file() const;
    ErrorCode store_main_record() const;
    // Record 2.
    std::string function_key_text(int i) const;  // i 1-9, the 15 characters as stored
    std::uint16_t edit_items() const;
    bool edit_item(int i) const { return (edit_items() >> i) & 1; }
    std::string work_drive_text() const { return field_text(keys, settings_field::WORK_DRIVE); }
    std::string output_drive_text() const { return field_text(keys, settings_field::OUTPUT_DRIVE); }
    void set_function_key_text(int i, std::string_view t);  // i 1-9
    void set_work_drive_text(std::string_view t) { set_field_text(keys, settings_field::WORK_DRIVE, t); }
    void set_output_drive_text(std::string_view t) { set_field_text(keys, settings_field::OUTPUT_DRIVE, t); }
    void set_edit_items(std::uint16_t items);
    // Record 3.
    std::string area1_prefix_list() const { return field_text(area, settings_field::AREA1_PREFIX_LIST); }
    std::string qsl_definition_text() const { return field_text(area, settings_field::QSL_DEFINITION); }
    void set_area1_prefix_list(std::string_view t) { set_field_text(area, settings_field::AREA1_PREFIX_LIST, t); }
    void set_qsl_definition_text(std::string_view t) { set_field_text(area, settings_field::QSL_DEFINITION, t); }
    // Record 1 by name, each area written into the settings file at once (a file that cannot
    // be written keeps the value for this run; the result says whether it was written).
    // The last counted record of the Wkd/Cfm check (the one place that writes it).
    ErrorCode store_last_counted_record(std::string_view text);
    // Back to n when it stands at n or above; true when it now stands at n in the file too
    // (a count at 0, nothing counted yet, stays).
    bool lower_last_counted_record(std::uint32_t n);
    ErrorCode store_log_list_start_number(long n);
    ErrorCode store_qsl_start_number(long n);
    ErrorCode store_export_widths(const std::array<std::uint8_t, EXPORT_ITEM_COUNT>& widths);
    // A text area of the file (db/settings_text_areas.h: the QSL band texts and comments) as
    // the file holds it, blanks when it cannot be read; and its bytes written back from the
    // area's start (never past its end).
    std::string read_text_area(const SettingsTextArea& area) const;
    ErrorCode store_text_area(const SettingsTextArea& area, std::string_view bytes);
    // Record 30.
    std::string remarks1_default() const { return field_text(remarks, settings_field::REMARKS1_DEFAULT); }
    std::string remarks2_default() const { return field_text(remarks, settings_field::REMARKS2_DEFAULT); }
    void set_remarks1_default(std::string_view t) { set_field_text(remarks, settings_field::REMARKS1_DEFAULT, t); }
    void set_remarks2_default(std::string_view t) { set_field_text(remarks, settings_field::REMARKS2_DEFAULT, t); }
    // Records 2, 3 and 30 written where they differ from what the file holds (record 30 only
    // its texts and their separator); nothing when none differs. After a write that succeeded
    // the records count as stored.
    std::optional<ErrorCode> store_edited_records();

    // One area of the settings file written in place (other subsystems' counters and states),
    // and one area read; false (buffer untouched) when it cannot be read.
    ErrorCode store_bytes(std::uint32_t record, std::size_t offset, const void* bytes, std::size_t length) const;
    bool read_bytes(std::uint32_t record, std::size_t offset, void* bytes, std::size_t length) const;
};

// Start-up, first half: opens the settings table (read-write, else read-only), refuses a
// record length other than 140 (2) or a file that does not open (5), pads the table with blank
// records to 31 when it can be written, reads records 30, 1 and 4, and closes the file. A
// record that cannot be read stays blank. The choice bytes and export widths are kept within
// their ranges.
ErrorCode load_settings(Settings& s, const std::string& path);
// Start-up, second half: reads records 2 and 3 (a file that does not open leaves them blank)
// and derives the function-key strings, the drive letters, the edit items and the QSL stem.
void load_settings_records_2_3(Settings& s);
// Both halves at once, for a program that works on a log's files without the screens (the
// ADIF import and the confirmations): the settings, or nothing when the file is refused.
std::optional<Settings> read_settings(const std::string& path);
// The derived values of records 1, 2 and 3 again (after a screen edited them).
void derive_main_settings(Settings& s);
void derive_key_settings(Settings& s);

// One area to rewrite in the settings file.
struct SettingsWrite {
    std::uint32_t record;
    std::size_t offset;  // record offset (0 is the deletion flag)
    const void* bytes;
    std::size_t length;
};
// Rewrites the areas in place through the table engine and makes the file durable (synced)
// before it is closed; other bytes of the file are not touched. 5 when the file does not open,
// 2 when it is not a settings table, 22 on a failed write or sync.
ErrorCode settings_store(const std::string& path, const std::vector<SettingsWrite>& writes);

// A settings file for a new station: main band 7, mode SSB, report 59, JST, the ESC/P printer
// family, 60 lines a page, drive C for work and output files, every entry field visited, the
// widest export table. The file is built beside path and renamed over it only when complete;
// an existing file is never replaced (5).
ErrorCode settings_create_default(const std::string& path);
// The records of such a file (index 0 is record 1), for tests and the file above.
std::vector<SettingsRecord> default_settings_records();

}  // namespace tarnik
