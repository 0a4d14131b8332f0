// The settings screens of menu letter K.
#include "app/settings_screen.h"

#include <string>
#include <optional>

#include "app/app_state.h"
#include "app/settings_load.h"
#include "settings/settings_file.h"
#include "app/settings_chooser.h"
#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "console/palette.h"

namespace tarnik {

// Entries are grouped by screen row, and their order is fixed by setting_choice_index. In a
// two-entry group the first stands for '*' and the second for a blank. The row 9 group stands for
// the digits '0' to '2' and must start at index 2, because digits are turned into an index without
// regard to the group.
const std::array<SettingChoice, 11> SETTING_CHOICES = {{
    {7, " 定義ファイル "},
    {7, " 定形ラベル "},
    {9, " ＦＭシリーズ "},
    {9, " ＰＣ－ＰＲシリーズ "},
    {9, " ＥＳＣ／Ｐシリーズ "},
    {11, " Ｕ Ｔ Ｃ "},
    {11, " Ｊ Ｓ Ｔ "},
    {13, " 実行する "},
    {13, " しない "},
    {15, " 終 了 時 "},
    {15, " 更 新 毎 "},
}};

namespace {

constexpr std::uint8_t ATTR_HEAD = palette::GREEN_REVERSE;
constexpr std::uint8_t ATTR_HEAD_KEY = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_LABEL = palette::CYAN;
constexpr std::uint8_t ATTR_FORM = palette::YELLOW;
constexpr std::uint8_t ATTR_VALUE = palette::WHITE;
constexpr std::uint8_t ATTR_CHOICE = palette::GREEN;
constexpr std::uint8_t ATTR_CHOICE_CURRENT = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_HINT = palette::BLUE_REVERSE;
constexpr std::uint8_t ATTR_STORED = palette::YELLOW_REVERSE;
constexpr int CHOICE_COLUMN = 34;

std::uint16_t value_at(int row) { return position_word(row, ATTR_VALUE); }

// How a field was left, by the key that ended it.
enum class Step { Previous, PreviousAtEnd, Next, Leave, LeaveToSecond };

// Compares the low byte alone, so a shift flag does not change the step. Keys not named here,
// Return and arrow down among them, move on to the next field. F10 leaves the first screen for the
// second; on the second screen it is an ordinary Next.
Step step_of(KeyCode key, bool second_screen_key) {
    switch (key & 0xFF) {
        case KEY_ARROW_UP: return Step::Previous;
        case KEY_ARROW_LEFT:
        case KEY_BS: return Step::PreviousAtEnd;
        case KEY_F1:
        case KEY_ESC: return Step::Leave;
        case KEY_F10: return second_screen_key ? Step::LeaveToSecond : Step::Next;
        default: return Step::Next;
    }
}

// Moves to the field the step leads to; false when the step leaves the screen.
bool advance(int& field, int last, Step step) {
    // Reset on each move, so that the -1 of an earlier step back does not carry over to a later
    // field.
    field_editor_state().edit_start_position = 0;
    switch (step) {
        case Step::PreviousAtEnd: field_editor_state().edit_start_position = -1; [[fallthrough]];
        case Step::Previous: field = field == 0 ? last : field - 1; return true;
        case Step::Next:
            // Stepping back from field 0 wraps to the last field, but stepping on from the last
            // field leaves the screen.
            if (field == last) return false;
            ++field;
            return true;
        default: return false;
    }
}

// The notice of row 24 after a write: stored, or the write failed (the values then stay in
// force for this run only).
void show_store_result(ErrorCode code, int column, int pad_before, int pad_after) {
    // The pads centre a text 22 cells wide: the first screen passes 28 and 30 to fill columns 1 to
    // 80, the second passes 25 and 25 from column 5 to fill 5 to 76. The failure text ignores
    // column and pads and starts at column 1.
    if (code == err::OK)
        put_textf(column, position_word(24, ATTR_STORED), "%*s登  録  し  ま  し  た%*s\a", pad_before, "", pad_after,
                  "");
    else
        put_textf(1, position_word(24, ATTR_STORED), "%18s設定ファイルに書き込めませんでした（ｴﾗｰ %d）%16s\a", "", code,
                  "");
    pause_seconds(2);
    clear_row(24);
}

// The reverse is looser: when stored, any non-blank mark counts as on, not just the asterisk.
std::string flag_text(bool on) { return on ? "*" : " "; }

// ---------------------------------------------------------------- first screen

constexpr int CHOICE_FIELDS = 5;  // fields 8-12
// Index in SETTING_CHOICES where the group of each choice field begins; it runs parallel to
// CHOICE_SETTING, so both must keep the same order.
constexpr int CHOICE_FIRST[CHOICE_FIELDS] = {0, 2, 5, 7, 9};
constexpr SettingsChoice CHOICE_SETTING[CHOICE_FIELDS] = {SettingsChoice::QslPrintStyle, SettingsChoice::PrinterType,
                                                          SettingsChoice::TimeZone, SettingsChoice::BackupOnExit,
                                                          SettingsChoice::QsoWriteTiming};
// Bit i belongs to the mark drawn at FEP_FLAG_COLUMNS[i] and to the label at that place in row 17.
constexpr std::uint8_t FEP_BITS[5] = {FEP_CODE, FEP_NAME, FEP_QTH, FEP_RMKS1, FEP_RMKS2};
constexpr int FEP_FLAG_COLUMNS[5] = {32, 42, 52, 62, 72};
struct CellPlace {
    int column;
    int row;
};
// Places of the labels, not of the values: "f･12[" takes five cells, so the text of the first
// memory starts at column 59 + 5 = 64.
constexpr CellPlace BAND_MEMORY_LABELS[BAND_MEMORY_COUNT] = {{59, 19}, {11, 21}, {27, 21}, {43, 21}, {59, 21},
                                                             {11, 23}, {27, 23}, {43, 23}, {59, 23}};
constexpr int FIRST_SCREEN_LAST_FIELD = 26;  // fields 1-27 counted from 0

// The values of the first screen while it is edited.
struct MainValues {
    std::string band, mode, rst, lines, call, margin, qsl_initial;
    char choices[CHOICE_FIELDS];
    std::string fep_flags[5];
    std::string log_list;
    std::string memories[BAND_MEMORY_COUNT];

    explicit MainValues(const Settings& s) {
        band = s.main_band();
        mode = s.default_mode();
        rst = s.default_rst();
        lines = s.print_lines_text();
        call = s.my_call();
        margin = s.left_margin_text();
        qsl_initial = s.qsl_initial_text();
        for (int i = 0; i < CHOICE_FIELDS; ++i) choices[i] = s.choice(CHOICE_SETTING[i]);
        for (int i = 0; i < 5; ++i) fep_flags[i] = flag_text(s.fep_fields() & FEP_BITS[i]);
        log_list = s.log_list_definition_text();
        for (int k = 0; k < BAND_MEMORY_COUNT; ++k) memories[k] = s.band_memory(k);
    }

    // Into the record: leading blanks gone from the numbers and band texts, the FEP bits
    // rebuilt (bits the screen does not show are kept).
    void store(Settings& s) {
        // Justifies the strings of this object in place, which is why store is not const here.
        for (std::string* t : {&band, &mode, &rst, &margin}) left_justify(*t);
        for (std::string& m : memories) left_justify(m);
        s.set_main_band(band);
        s.set_default_mode(mode);
        s.set_default_rst(rst);
        s.set_print_lines_text(lines);
        s.set_my_call(call);
        s.set_left_margin_text(margin);
        s.set_qsl_initial_text(qsl_initial);
        for (int i = 0; i < CHOICE_FIELDS; ++i) s.set_choice(CHOICE_SETTING[i], choices[i]);
        // Clears the five low bits and keeps the upper three, then sets the bit of each marked
        // field again, so a mark that was blanked switches its field off.
        std::uint8_t fep = s.fep_fields() & static_cast<std::uint8_t>(~0x1Fu);
        for (int i = 0; i < 5; ++i)
            if (first_non_blank(fep_flags[i])) fep |= FEP_BITS[i];
        s.set_fep_fields(fep);
        s.set_log_list_definition_text(log_list);
        for (int k = 0; k < BAND_MEMORY_COUNT; ++k) s.set_band_memory(k, memories[k]);
        // Runs after the setters, so that it works on a record that already holds the new values.
        derive_main_settings(s);
    }
};

void show_choice(char byte, int first, std::uint8_t attr) {
    const SettingChoice& c =
        SETTING_CHOICES[static_cast<std::size_t>(setting_choice_index(byte, first, SETTING_CHOICES.size()))];
    // Blanks columns 34 to 79 first, because the choices differ in width and a longer one would
    // leave its end behind a shorter one.
    put_text(CHOICE_COLUMN, position_word(c.row), blanks(46));
    put_text(CHOICE_COLUMN, position_word(c.row, attr), c.text);
}

// Draws the labels with empty brackets first and then the values into them. The value columns
// follow from the label widths: the main band label with its bracket fills columns 11 to 20, so
// the value starts at 21. edit_first_screen_field repeats these columns, so a moved label means
// changes in both places.
void draw_first_screen(const MainValues& v) {
    put_text(1, position_word(1, ATTR_HEAD), blanks(80));
    put_text(24, position_word(1, ATTR_HEAD), "ＴＡＲＮＩＫ 環境設定・[ESC]で終了");
    put_text(2, position_word(1, ATTR_HEAD_KEY), "[f･1]登録");
    put_text(68, position_word(1, ATTR_HEAD_KEY), "[f･10]次画面");
    // Between "[f･1]登録" and the title, which runs to column 57: the only room on the row.
    if (settings_export_width_key()) put_text(12, position_word(1, ATTR_HEAD_KEY), "[f･9]項目幅");

    put_text(11, position_word(3, ATTR_LABEL), "ﾒｲﾝﾊﾞﾝﾄﾞ [    ]   ﾓｰﾄﾞ [   ]   RSTﾘﾎﾟｰﾄ [   ]   印字行数 [  ]");
    put_textf(11, position_word(5, ATTR_LABEL), "MY CALL [%18s]   印刷ﾚﾌﾄﾏｰｼﾞﾝ [  ]   QSL初期値 [ ]", "");
    put_text(11, position_word(7, ATTR_LABEL), "ＱＳＬの印刷");
    put_text(11, position_word(9, ATTR_LABEL), "プリンタタイプ");
    put_text(11, position_word(11, ATTR_LABEL), "時刻の設定");
    put_text(11, position_word(13, ATTR_LABEL), "終了時にﾊﾞｯｸｱｯﾌﾟ");
    put_text(11, position_word(15, ATTR_LABEL), "QSOﾃﾞｰﾀ書き込み");
    put_text(11, position_word(17, ATTR_LABEL), "FEP起動項目     CODE( )   NAME( )   QTH ( )  RMKS1( )  RMKS2( )");
    put_text(11, position_word(19, ATTR_LABEL), "ﾛｸﾞﾘｽﾄ定義ﾌｧｲﾙ [        .CFG] (HELPで一覧)");
    for (int k = 0; k < BAND_MEMORY_COUNT; ++k)
        put_textf(BAND_MEMORY_LABELS[k].column, position_word(BAND_MEMORY_LABELS[k].row, ATTR_FORM), "f･%d[    ]",
                  12 + k);

    put_text(21, value_at(3), v.band);
    put_text(35, value_at(3), v.mode);
    put_text(52, value_at(3), v.rst);
    put_text(69, value_at(3), v.lines);
    put_text(20, value_at(5), v.call);
    put_text(56, value_at(5), v.margin);
    put_text(73, value_at(5), v.qsl_initial);
    for (int i = 0; i < 5; ++i) put_text(FEP_FLAG_COLUMNS[i], value_at(17), v.fep_flags[i]);
    put_text(27, value_at(19), v.log_list);
    for (int k = 0; k < BAND_MEMORY_COUNT; ++k)
        put_text(BAND_MEMORY_LABELS[k].column + 5, value_at(BAND_MEMORY_LABELS[k].row), v.memories[k]);
    for (int i = 0; i < CHOICE_FIELDS; ++i) show_choice(v.choices[i], CHOICE_FIRST[i], ATTR_CHOICE);
}

// Edits one field in place and returns the key that ended it. Numbers run in the order the cursor
// takes: 0-6 the texts of rows 3 and 5, 7-11 the choices, 12-16 the FEP marks, 17 the log list
// definition and 18-26 the band memories. settings_screen relies on 17 for its file check.
KeyCode edit_first_screen_field(int field, MainValues& v) {
    switch (field) {
        case 0: return edit_fixed(21, value_at(3), "9###", v.band);
        case 1: return edit_fixed(35, value_at(3), "!!!", v.mode);
        case 2: return edit_fixed(52, value_at(3), "###", v.rst);
        case 3: return edit_fixed(69, value_at(3), "99", v.lines);
        case 4: return edit_text(20, 5, v.call);
        case 5: return edit_fixed(56, value_at(5), "99", v.margin);
        case 6: return edit_fixed(73, value_at(5), "!", v.qsl_initial);
        case 7:
        case 8:
        case 9:
        case 10:
        case 11: {
            // Field 9, for example, gives i = 2: the time zone, whose entries begin at index 5.
            const int i = field - 7;
            return choose_setting(v.choices[i], CHOICE_FIRST[i], SETTING_CHOICES);
        }
        case 12:
        case 13:
        case 14:
        case 15:
        case 16:
            return edit_text(static_cast<std::uint16_t>(FEP_FLAG_COLUMNS[field - 12]), 17, v.fep_flags[field - 12]);
        case 17: return edit_text(27, 19, v.log_list);
        default: {
            const CellPlace& p = BAND_MEMORY_LABELS[field - 18];
            return edit_fixed(static_cast<std::uint16_t>(p.column + 5), value_at(p.row), "!!!!",
                              v.memories[field - 18]);
        }
    }
}

// ---------------------------------------------------------------- second screen

constexpr CellPlace KEY_TEXT_PLACES[FUNCTION_KEY_TEXT_COUNT] = {{12, 7}, {34, 7},  {56, 7},  {12, 9}, {34, 9},
                                                                {56, 9}, {12, 11}, {34, 11}, {56, 11}};
// Fields counted from 0: the definition file, two drives, nine key texts (3-11), two prefix lines
// (12-13), two remarks (14-15) and fifteen item marks (16-30).
constexpr int SECOND_SCREEN_LAST_FIELD = 30;

// Eight marks on row 21 and the rest on row 22, nine columns apart to match the spacing of the
// label strings. Item 9 lands at column 11 + 9 * 1 = 20 on row 22, between the brackets of QTH.
CellPlace edit_item_place(int i) { return i < 8 ? CellPlace{11 + 9 * i, 21} : CellPlace{11 + 9 * (i - 8), 22}; }

// The values of the second screen while it is edited. They are copies, so the settings stay
// unchanged until store runs after the last key.
struct KeyValues {
    std::string qsl_definition, work_drive, output_drive;
    std::string texts[FUNCTION_KEY_TEXT_COUNT];
    std::string prefix[2];
    std::string remarks[2];
    std::string flags[EDIT_ITEM_COUNT];

    explicit KeyValues(const Settings& s) {
        qsl_definition = s.qsl_definition_text();
        work_drive = s.work_drive_text();
        output_drive = s.output_drive_text();
        for (int i = 0; i < FUNCTION_KEY_TEXT_COUNT; ++i) texts[i] = s.function_key_text(i + 1);
        const std::string list = s.area1_prefix_list();
        prefix[0] = list.substr(0, PREFIX_LINE_WIDTH);
        // The list must hold at least PREFIX_LINE_WIDTH characters, as substr throws when its
        // start lies past the end. store joins the two lines again in the same order.
        prefix[1] = list.substr(PREFIX_LINE_WIDTH);
        remarks[0] = s.remarks1_default();
        remarks[1] = s.remarks2_default();
        for (int i = 0; i < EDIT_ITEM_COUNT; ++i)
            flags[i] = std::string(1, s.edit_item_flags[static_cast<std::size_t>(i)]);
    }

    void store(Settings& s) const {
        s.set_qsl_definition_text(qsl_definition);
        s.set_work_drive_text(work_drive);
        s.set_output_drive_text(output_drive);
        for (int i = 0; i < FUNCTION_KEY_TEXT_COUNT; ++i) s.set_function_key_text(i + 1, texts[i]);
        s.set_area1_prefix_list(prefix[0] + prefix[1]);
        s.set_remarks1_default(remarks[0]);
        s.set_remarks2_default(remarks[1]);
        // Bit 15 means nothing here and keeps its stored value.
        std::uint16_t items = s.edit_items() & 0x8000;
        // Mark i becomes bit i: marks on items 0 and 2 alone give 1 + 4 = 5.
        for (int i = 0; i < EDIT_ITEM_COUNT; ++i)
            if (first_non_blank(flags[i])) items |= static_cast<std::uint16_t>(1u << i);
        s.set_edit_items(items);
        derive_key_settings(s);
        // Comes last, so that the field editor gets the strings as they stand after
        // derive_key_settings, and new key texts work without a restart.
        apply_function_key_strings(s);
    }
};

// The form of rows 2-15, framed with double-width line characters.
void draw_second_form() {
    const std::uint16_t form = ATTR_FORM;
    std::string rule;
    // 33 double-width characters cover 66 cells, columns 7 to 72 after the corner at 5, which puts
    // the right-hand side at column 73.
    for (int i = 0; i < 33; ++i) rule += "─";
    put_text(5, position_word(2, form), "┌" + rule + "┐");
    for (int row = 3; row <= 14; ++row) {
        put_text(5, position_word(row, form), "│");
        put_text(73, position_word(row, form), "│");
    }
    put_text(5, position_word(15, form), "└" + rule + "┘");
    put_text(8, position_word(3, form), "QSLｶｰﾄﾞ定義ﾌｧｲﾙ =>         .QSL   <== [PF12]で一覧");
    put_text(8, position_word(5, form), "作業ドライブ =>  :\\");
    put_text(30, position_word(5, form), "テキストファイル出力 =>   :  ");
    // The label "f･12" is four cells wide and so ends right before its text.
    for (int i = 0; i < FUNCTION_KEY_TEXT_COUNT; ++i)
        put_textf(KEY_TEXT_PLACES[i].column - 4, position_word(KEY_TEXT_PLACES[i].row, form), "f･%d", 12 + i);
    put_text(7, position_word(13, form), blanks(PREFIX_LINE_WIDTH));
    put_text(7, position_word(14, form), blanks(PREFIX_LINE_WIDTH));

    draw_box(5, 16, 72, 19, BOX_ROUNDED, ATTR_VALUE);
    put_text(6, position_word(17, form), "REMARKS１ =>");
    put_text(6, position_word(18, form), "REMARKS２ =>");
    draw_box(5, 20, 76, 23, BOX_ROUNDED, ATTR_VALUE);
    put_text(26, position_word(20, ATTR_VALUE), "データ入力時の編集項目");
    put_text(6, position_word(21, ATTR_LABEL),
             "DATE( )  TIME( )   HIS( )   MY ( )  FREQ( )  MODE( )  CODE( )   G･L( )");
    put_text(6, position_word(22, ATTR_LABEL), "NAME( )   QTH( )   QSL( )  RMK1( )  RMK2( )  SEND( )   RCV( )");
}

void draw_second_values(const KeyValues& v) {
    put_text(27, value_at(3), v.qsl_definition);
    put_text(24, value_at(5), v.work_drive);
    put_text(55, value_at(5), v.output_drive);
    for (int i = 0; i < FUNCTION_KEY_TEXT_COUNT; ++i)
        put_text(KEY_TEXT_PLACES[i].column, value_at(KEY_TEXT_PLACES[i].row), v.texts[i]);
    put_text(7, value_at(13), v.prefix[0]);
    put_text(7, value_at(14), v.prefix[1]);
    put_text(18, value_at(17), v.remarks[0]);
    put_text(18, value_at(18), v.remarks[1]);
    for (int i = 0; i < EDIT_ITEM_COUNT; ++i) {
        const CellPlace p = edit_item_place(i);
        put_text(p.column, value_at(p.row), v.flags[i]);
    }
}

// Field numbers are turned into array indexes by subtracting the first number of their group, so
// the order of the tests matters: each relies on the earlier ones having taken the lower fields.
// Places must match those in draw_second_values.
KeyCode edit_second_screen_field(int field, KeyValues& v) {
    if (field == 0) return edit_text(27, 3, v.qsl_definition);
    if (field == 1) return edit_fixed(24, value_at(5), "!", v.work_drive);
    if (field == 2) return edit_fixed(55, value_at(5), "!", v.output_drive);
    if (field <= 11) {
        const CellPlace& p = KEY_TEXT_PLACES[field - 3];
        return edit_text(static_cast<std::uint16_t>(p.column), static_cast<std::uint16_t>(p.row), v.texts[field - 3]);
    }
    if (field <= 13) return edit_text(7, static_cast<std::uint16_t>(13 + field - 12), v.prefix[field - 12]);
    if (field <= 15) return edit_text(18, static_cast<std::uint16_t>(17 + field - 14), v.remarks[field - 14]);
    const CellPlace p = edit_item_place(field - 16);
    return edit_text(static_cast<std::uint16_t>(p.column), static_cast<std::uint16_t>(p.row), v.flags[field - 16]);
}

}  // namespace

// Finds the table entry that a stored byte stands for. Digits ignore first: '0' (0x30) gives 0x30
// - 0x2E = 2 and '2' gives 4. A blank gives the second entry of the group, and '*' or another byte
// the first. The result is held within the table, so '9' gives 11 and becomes 10 with eleven
// entries; table_size must be at least 1.
int setting_choice_index(char byte, int first, std::size_t table_size) {
    int index = first;
    if (byte >= '0' && byte <= '9') index = byte - 0x2E;
    else if (byte == ' ') index = first + 1;
    const int last = static_cast<int>(table_size) - 1;
    return index < 0 ? 0 : index > last ? last : index;
}

// Stays in the field while the space bar steps through the choices, changing byte directly, and
// returns the first other key for the caller to act on. Row 24 serves for the hint and is blank
// again afterwards.
KeyCode choose_setting(char& byte, int first, std::span<const SettingChoice> table) {
    put_textf(1, position_word(24, ATTR_HINT), "%24sスペースバーで選択してください%26s", "", "");
    for (;;) {
        const SettingChoice& c = table[static_cast<std::size_t>(setting_choice_index(byte, first, table.size()))];
        put_text(CHOICE_COLUMN, position_word(c.row), blanks(46));
        put_text(CHOICE_COLUMN, position_word(c.row, ATTR_CHOICE_CURRENT), c.text);
        const KeyCode key = flush_and_read_key();
        if (key != KEY_SPACE) {
            put_text(CHOICE_COLUMN, position_word(c.row, ATTR_CHOICE), c.text);
            clear_row(24);
            return key;
        }
        // Two-way settings flip between '*' and a blank; digits run '0', '1', '2' and back to '0'.
        // The kind of byte thus decides the cycle, and a byte of neither kind stays as it is.
        if (byte == ' ') byte = '*';
        else if (byte == '*') byte = ' ';
        else if (byte >= '0' && byte <= '9') byte = byte >= '2' ? '0' : static_cast<char>(byte + 1);
    }
}

// Returns a reference to a static inside the function, which exists from the first call on, so
// another module can assign to it whatever the start-up order. While it is empty the first screen
// shows no f･9 label, and F9 just moves to the next field.
std::function<void(Settings& settings)>& settings_export_width_key() {
    static std::function<void(Settings & settings)> f;
    return f;
}

// Runs the first screen and returns 1 when F10 asks for the second, else 0. Edits go to a
// MainValues copy, which is stored into s on every way out; the way out decides only whether the
// record is also written to the file.
int settings_screen(Settings& s) {
    clear_screen();
    // Taken before the printer type is corrected below, so that the correction counts as a change
    // and is written too.
    const SettingsRecord stored = s.main_record_in_file();
    // A blank or '*' here would make the space bar flip between those two and never reach the
    // digits. The cast keeps bytes of 0x80 and above from comparing as negative.
    if (static_cast<unsigned char>(s.choice(SettingsChoice::PrinterType)) < '0')
        s.set_choice(SettingsChoice::PrinterType, '0');

    MainValues v(s);
    draw_first_screen(v);
    int field = 0;
    KeyCode key = KEY_RETURN;
    for (;;) {
        key = edit_first_screen_field(field, v);
        if ((key & 0xFF) == KEY_F9 && settings_export_width_key()) {
            settings_export_width_key()(s);
            // Goes back into the same field; f･9 does not count as a move.
            continue;
        }
        // The name is checked whenever the field is left, backwards too, except by ESC. The value
        // is drawn again only if the chooser ran, since it may have replaced the stem. Leaving the
        // chooser with ESC keeps a name that has no file.
        if (field == 17 && (key & 0xFF) != KEY_ESC) {
            if (check_definition_name(v.log_list, ".CFG", (key & 0xFF) == KEY_HELP_KEY, s.path))
                put_text(27, value_at(19), v.log_list);
        }
        if (!advance(field, FIRST_SCREEN_LAST_FIELD, step_of(key, true))) break;
    }
    const KeyCode ended = key & 0xFF;
    field_editor_state().edit_start_position = 0;

    // Done after ESC as well: the edits then hold in memory but are not written here.
    v.store(s);
    if (ended != KEY_ESC && s.main != stored) {
        show_store_result(s.store_main_record(), 1, 28, 30);
    }
    // The screen is left standing, as the second screen keeps the title row and clears from row 2
    // down.
    if (ended == KEY_F10) return 1;
    clear_screen();
    return 0;
}

// With load_only it just reads records 2 and 3 and draws nothing. Otherwise it expects the title
// row of the first screen to be in place.
void settings_screen_2(Settings& s, bool load_only) {
    if (load_only) {
        load_settings_records_2_3(s);
        return;
    }
    // Removes the f･10 label, 12 cells from column 68, as there is no further screen.
    put_text(68, position_word(1, ATTR_HEAD), blanks(12));
    clear_rows(2, 25);
    draw_second_form();
    KeyValues v(s);
    draw_second_values(v);

    int field = 0;
    KeyCode key = KEY_RETURN;
    for (;;) {
        key = edit_second_screen_field(field, v);
        // The form names SHIFT+f･2 (PF12) for the list; HELP lists as on the first screen.
        if (field == 0 && (key & 0xFF) != KEY_ESC) {
            // Here the whole key is compared, because the low byte alone would take a plain F2 for
            // the request as well.
            const bool asked = (key & 0xFF) == KEY_HELP_KEY || key == (KEY_F2 | KEY_SHIFT_FLAG);
            if (check_definition_name(v.qsl_definition, ".QSL", asked, s.path))
                put_text(27, value_at(3), v.qsl_definition);
        }
        if (!advance(field, SECOND_SCREEN_LAST_FIELD, step_of(key, false))) break;
    }
    const KeyCode ended = key & 0xFF;
    field_editor_state().edit_start_position = 0;

    v.store(s);
    if (ended != KEY_ESC) {
        // An empty result shows no notice; otherwise the code decides between the stored and the
        // failed message.
        if (const std::optional<ErrorCode> c = s.store_edited_records()) show_store_result(*c, 5, 25, 25);
    }
    clear_screen();
}

void run_settings_screens(AppState& state) {
    Settings& s = state.run.settings;
    if (settings_screen(s)) settings_screen_2(s, false);
    // Needed after ESC too, because the first screen stores the edited call into the settings on
    // every way out.
    state.my_call = s.my_call();
}

}  // namespace tarnik
