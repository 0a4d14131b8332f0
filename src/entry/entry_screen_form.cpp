// The form of the entry screen: frame rows, labels, field places, the values, the status line,
// clearing and filling the form.
#include "entry/entry_screen.h"

#include <cstdio>
#include <initializer_list>
#include <string_view>

#include "console/screen.h"
#include "console/palette.h"
#include "db/free_space.h"
#include "entry/bands_modes.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "platform/clock.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_TITLE = palette::GREEN;

// Second bytes of the two-cell ruled-line characters 0x86xx.
enum Rule : unsigned char {
    THIN_H = 0xA2,         // ─
    THICK_H = 0xA3,        // ━
    THIN_V = 0xA4,         // │
    THICK_V = 0xA5,        // ┃
    THICK_TL = 0xB1,       // ┏
    THICK_TR = 0xB5,       // ┓
    THICK_BL = 0xB9,       // ┗
    THICK_BR = 0xBD,       // ┛
    LEFT_THIN_T = 0xC2,    // ┠
    LEFT_THICK_T = 0xC5,   // ┣
    RIGHT_THIN_T = 0xCA,   // ┨
    RIGHT_THICK_T = 0xCD,  // ┫
    DOWN_THIN_T = 0xCE,    // ┬
    DOWN_THICK_T = 0xD1,   // ┯
    UP_THIN_T = 0xD6,      // ┴
    UP_THICK_T = 0xD9,     // ┷
    CROSS_THIN = 0xDE,     // ┼
    CROSS_THICK = 0xE1,    // ┿
};

// A row of the form: one byte per cell, so a column is a byte offset plus one.
class FormRow {
public:
    // With a fill the pairs start at columns 1, 3 .. 79, forty of them for 80 cells; without one
    // the row stays blank. Rules and texts set afterwards overwrite the fill.
    explicit FormRow(unsigned char fill = 0) {
        if (fill)
            for (int col = 1; col < 80; col += 2) rule(col, fill);
    }
    // Writes the cells col and col + 1, so col runs from 1 to 79. On a filled row it must be odd,
    // or it would cut two neighbouring pairs in half.
    FormRow& rule(int col, unsigned char second) {
        bytes_[static_cast<std::size_t>(col - 1)] = '\x86';
        bytes_[static_cast<std::size_t>(col)] = static_cast<char>(second);
        return *this;
    }
    FormRow& rules(std::initializer_list<int> cols, unsigned char second) {
        for (int c : cols) rule(c, second);
        return *this;
    }
    // Replaces as many bytes as the text has, which keeps the row at 80 only if the text ends by
    // column 80; a longer one would make the string grow.
    FormRow& text(int col, std::string_view t) {
        bytes_.replace(static_cast<std::size_t>(col - 1), t.size(), t);
        return *this;
    }
    // The reference lasts as long as the FormRow. entry_form_row returns by value, so the text is
    // copied before the temporary row goes.
    const std::string& str() const { return bytes_; }

private:
    std::string bytes_ = std::string(80, ' ');
};

struct FieldInfo {
    FieldLetter letter;
    EntryFieldSpan span;
    EntryFieldPlace place;
};

// The one table behind places, labels and values. Each label must lie on the same letters in
// entry_form_row, since show_field_label prints over them: " MY " at column 41 puts its M at 42,
// where row 6 has it. A label or column changed here has to change there too.
const FieldInfo FIELDS[] = {
    {LETTER_CALLSIGN, form::CALLSIGN, {8, 4, 6, 3, " CALLSIGN "}},
    {LETTER_IGN, form::IGN, {8, 12, 6, 9, "IGN "}},
    {LETTER_DATE, form::DATE, {8, 17, 6, 18, " DATE "}},
    {LETTER_TIME, form::TIME, {8, 27, 6, 27, " TIME "}},
    {LETTER_HIS, form::HIS, {8, 36, 6, 35, " HIS "}},
    {LETTER_MY, form::MY, {8, 42, 6, 41, " MY "}},
    {LETTER_FREQ, form::FREQ, {8, 47, 6, 48, " FREQ "}},
    {LETTER_MODE, form::MODE, {8, 60, 6, 58, " MODE"}},
    {LETTER_CODE, form::CODE, {8, 65, 6, 65, " CODE "}},
    {LETTER_GL, form::GL, {8, 73, 6, 73, " G･L "}},
    {LETTER_NAME, form::NAME, {10, 17, 10, 3, " HIS NAME "}},
    {LETTER_QTH, form::QTH, {10, 43, 10, 31, " ＱＴＨ "}},
    {LETTER_QSL, form::QSL, {10, 78, 10, 73, "QSL ."}},
    {LETTER_REMARKS1, form::REMARKS1, {12, 17, 12, 3, "REMARKS１"}},
    {LETTER_REMARKS2, form::REMARKS2, {13, 17, 13, 3, "REMARKS２"}},
    {LETTER_SEND, form::SEND, {12, 78, 12, 73, "SEND."}},
    {LETTER_RCV, form::RCV, {13, 78, 13, 73, "RCV ."}},
};

// Null for a letter without a field; the callers then print nothing or return an empty place.
const FieldInfo* find_field(FieldLetter l) {
    for (const FieldInfo& f : FIELDS)
        if (f.letter == l) return &f;
    return nullptr;
}

// Text from a file never steers the terminal: control bytes are shown as blanks.
std::string displayable(std::string_view text) {
    // Each control byte becomes one blank, so the length and the columns after it stay the same.
    // Shift-JIS second bytes start at 0x40 and leave out 0x7F, so two-byte characters are not
    // touched.
    std::string out(text);
    for (char& c : out) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) c = ' ';
    }
    return out;
}

// "yymmdd" as "yy-mm-dd" and "hhmmZ" as "hh:mmZ".
std::string date_display(std::string_view d) {
    // "260314" gives "26-03-14", and six blanks give the two dashes alone, which fall on those of
    // row 8 at columns 19 and 22. The text must have its full width, because substr throws when
    // the start lies beyond the end.
    return std::string(d.substr(0, 2)) + "-" + std::string(d.substr(2, 2)) + "-" + std::string(d.substr(4, 2));
}
// "0930J" gives "09:30J"; the colon falls on the one at column 29 of row 8.
std::string time_display(std::string_view t) { return std::string(t.substr(0, 2)) + ":" + std::string(t.substr(2, 3)); }

}  // namespace

// Neighbouring rows must agree on their columns: a vertical rule in a field row needs a junction
// at the same column in the ruled rows above and below it.
std::string entry_form_row(int row) {
    switch (row) {
        case 5:
            return FormRow(THICK_H).rule(1, THICK_TL).rules({15, 33, 45, 63}, DOWN_THICK_T).rule(79, THICK_TR).str();
        case 6:
            return FormRow()
                .rules({1, 79}, THICK_V)
                .rules({15, 33, 45, 63}, THIN_V)
                .text(3, " CALLSIGN   ")
                .text(17, "  DATE     TIME ")
                .text(35, " HIS   MY ")
                .text(47, "  FREQ      MODE")
                .text(65, " CODE    G･L  ")
                .str();
        case 7:
            // The crosses carry on the four dividers of row 6; the junctions at 25, 39, 57 and 71
            // open the further dividers of row 8.
            return FormRow(THIN_H)
                .rule(1, LEFT_THIN_T)
                .rules({15, 33, 45, 63}, CROSS_THIN)
                .rules({25, 39, 57, 71}, DOWN_THIN_T)
                .rule(79, RIGHT_THIN_T)
                .str();
        case 8:
            return FormRow()
                .rules({1, 79}, THICK_V)
                .rules({15, 25, 33, 39, 45, 57, 63, 71}, THIN_V)
                .text(11, "/")
                .text(19, "-")
                .text(22, "-")
                .text(29, ":")
                .text(54, "MHz")
                .str();
        case 9:
            // Six dividers of row 8 end here and two new ones, at 29 and 41, begin for row 10;
            // only 15 and 71 run through.
            return FormRow(THICK_H)
                .rule(1, LEFT_THICK_T)
                .rules({15, 71}, CROSS_THICK)
                .rules({25, 33, 39, 45, 57, 63}, UP_THICK_T)
                .rules({29, 41}, DOWN_THICK_T)
                .rule(79, RIGHT_THICK_T)
                .str();
        case 10:
            return FormRow()
                .rules({1, 79}, THICK_V)
                .rules({15, 29, 41, 71}, THIN_V)
                .text(3, " HIS NAME =>")
                .text(31, " ＱＴＨ =>")
                .text(73, "QSL . ")
                .str();
        case 11:
            return FormRow(THIN_H)
                .rule(1, LEFT_THIN_T)
                .rules({15, 71}, CROSS_THIN)
                .rules({29, 41}, UP_THIN_T)
                .rule(79, RIGHT_THIN_T)
                .str();
        case 12:
            return FormRow()
                .rules({1, 79}, THICK_V)
                .rules({15, 71}, THIN_V)
                .text(3, "REMARKS１ =>")
                .text(73, "SEND. ")
                .str();
        case 13:
            return FormRow()
                .rules({1, 79}, THICK_V)
                .rules({15, 71}, THIN_V)
                .text(3, "REMARKS２ =>")
                .text(73, "RCV . ")
                .str();
        case 14: return FormRow(THICK_H).rule(1, THICK_BL).rules({15, 71}, UP_THICK_T).rule(79, THICK_BR).str();
        default: return std::string(80, ' ');
    }
}

void draw_entry_title() {
    // The title takes 37 cells and the empty string padded to 24 adds blanks, so from column 20 it
    // overwrites the row up to column 80.
    put_textf(20, position_word(4, ATTR_TITLE), "   《  Ｑ Ｓ Ｏ デ ー タ の 入 力  》%24s", "");
}

void draw_entry_top_rule() { put_text(1, position_word(5, ATTR_ENTRY_FRAME), entry_form_row(5)); }

bool draw_entry_form(RunContext& run) { return draw_entry_form(run.log().record_count(), entry_free_bytes(run)); }

bool draw_entry_form(long record_count, std::uint64_t free_bytes) {
    clear_rows(2, 3);
    // The label covers only the left part of row 4: the screens write their titles beside it.
    put_text(1, position_word(4, ATTR_ENTRY_FRAME), " No              ");
    for (int row = 5; row <= 14; ++row) put_text(1, position_word(row, ATTR_ENTRY_FRAME), entry_form_row(row));
    return show_status_line(record_count, free_bytes);
}

// The result tells whether there is enough room. The comparison is strict, so exactly 51200 bytes,
// shown as 50 KiB, do not count as enough, and neither does the 0 of a failed query.
bool show_status_line(long record_count, std::uint64_t free_bytes) {
    clear_row(15);
    char line[190];
    int len = std::snprintf(line, sizeof line, "レコード件数 %ld件%12sディスク容量 %ldKﾊﾞｲﾄ", record_count, "",
                            static_cast<long>(free_bytes / 1024));
    // snprintf returns a negative number on failure, which leaves the line empty, and otherwise
    // the full length wanted. Cutting that to 80 keeps the text on one row and the view inside the
    // buffer.
    if (len < 0) len = 0;
    if (len > 80) len = 80;
    // A line of 40 cells starts at column 20. For 79 or 80 the halving would give column 0, so
    // column 1 is used.
    const int column = len >= 79 ? 1 : (80 - len) / 2;
    put_text(column, position_word(15, ATTR_ENTRY_STATUS), std::string_view(line, static_cast<std::size_t>(len)));
    return free_bytes > ENTRY_LOW_DISK_BYTES;
}

std::uint64_t entry_free_bytes(RunContext& run) {
    const std::string& path = run.log().qso_table_path;
    // Without a table path the current directory is asked instead.
    return disk_free_bytes(path.empty() ? std::string(".") : path);
}

bool show_status_line(RunContext& run) { return show_status_line(run.log().record_count(), entry_free_bytes(run)); }

EntryFieldPlace entry_field_place(FieldLetter l) {
    const FieldInfo* f = find_field(l);
    return f ? f->place : EntryFieldPlace{};
}

void show_field_label(FieldLetter l, bool editing) {
    const FieldInfo* f = find_field(l);
    if (!f) return;
    put_text(f->place.label_column,
             position_word(f->place.label_row, editing ? ATTR_ENTRY_LABEL_EDIT : ATTR_ENTRY_FRAME), f->place.label);
}

// Prints from the entry state's shared form, so a caller that wants another form shown has to put
// it there first, as fill_pages_from_screen does.
void show_field_value(FieldLetter l) {
    const FieldInfo* f = find_field(l);
    if (!f) return;
    const EntryForm& form = entry_state().form;
    // Control bytes are replaced before the dashes and the colon are inserted, while the text
    // still has its field width.
    std::string text = displayable(form.text(f->span));
    if (l == LETTER_DATE) text = date_display(text);
    if (l == LETTER_TIME) text = time_display(text);
    put_text(f->place.column, position_word(f->place.row, ATTR_ENTRY_VALUE), text);
}

void show_form_values() {
    for (const FieldInfo& f : FIELDS)
        if (f.letter != LETTER_CALLSIGN) show_field_value(f.letter);
}

// Band and mode are set aside because clear() wipes the whole form, and then put back.
void clear_entry_form(RunContext& run) {
    EntryForm& form = entry_state().form;
    const Settings& s = run.settings;
    BandAndMode band_mode;
    std::memcpy(band_mode.data(), form.field(form::BAND_AND_MODE), band_mode.size());
    form.clear();
    std::memcpy(form.field(form::BAND_AND_MODE), band_mode.data(), band_mode.size());
    form.set(form::HIS, s.default_rst());
    form.set(form::MY, form.text(form::HIS));
    // The tone rule depends on the mode, so it comes after the mode is back and both reports are
    // filled.
    adjust_rst_for_mode(form);
    // A NUL setting is stored as a blank.
    form.set(form::QSL, std::string(1, s.qsl_initial() == '\0' ? ' ' : s.qsl_initial()));
}

void form_from_record(EntryForm& form, const QsoRecord& rec, const CompanionEntry& texts) {
    // The call sign field takes seven characters: six from calls and the seventh from rec.ign. The
    // form's own IGN field is filled from potbl instead, so the equal names do not belong
    // together.
    form.set(form::CALLSIGN, field_text(rec.calls.data(), 6) + field_text(&rec.ign, 1));
    form.set(form::IGN, field_text(rec.potbl.data(), 3));
    form.set(form::DATE, date_text(rec.date.data()));
    form.set(form::TIME, time_text(rec.time.data()));
    form.set(form::HIS, report_text(rec.rst.data()));
    // The two reports share one array; the second starts two bytes in.
    form.set(form::MY, report_text(rec.rst.data() + 2));
    form.set(form::FREQ, freq_text(rec.freq.data(), 7));
    form.set(form::MODE, field_text(rec.mode.data(), 3));
    form.set(form::CODE, field_text(rec.code.data(), 6));
    form.set(form::GL, field_text(rec.gl.data(), 6));
    form.set(form::NAME, field_text(rec.name.data(), 12));
    // The three bytes of qsl are, in this order, QSL, SEND and RCV.
    form.set(form::QSL, std::string(1, rec.qsl[0]));
    form.set(form::SEND, std::string(1, rec.qsl[1]));
    form.set(form::RCV, std::string(1, rec.qsl[2]));
    // QTH and the remarks come from the companion entry, not from the QSO record.
    form.set(form::QTH, companion_text(texts, CompanionText::QTH, 28));
    form.set(form::REMARKS1, companion_text(texts, CompanionText::RMKS1, 54));
    form.set(form::REMARKS2, companion_text(texts, CompanionText::RMKS2, 54));
}

void form_from_record(const QsoRecord& rec, const CompanionEntry& texts) {
    form_from_record(entry_state().form, rec, texts);
}

// DATE and TIME come from a single clock reading, so they cannot fall on different sides of
// midnight. The date follows the chosen zone: 08:30 JST on the 5th is stored as 2330U on the 4th.
void fill_date_time_from_clock(EntryForm& form, bool utc) {
    platform::DateTime t = utc ? platform::utc_now() : platform::jst_now();
    // Six digits and the NUL need seven bytes; four digits, the letter and the NUL need six.
    char date[8], time[8];
    std::snprintf(date, sizeof date, "%02d%02d%02d", t.year % 100, t.month, t.day);
    std::snprintf(time, sizeof time, "%02d%02d%c", t.hour, t.minute, utc ? 'U' : 'J');
    form.set(form::DATE, date);
    form.set(form::TIME, time);
}

void show_entry_key_labels() {
    static const char* const LABELS[10] = {" 登録 ", " CALL ", " TIME ", " HIS  ", " FREQ ",
                                           " CODE ", " G･L  ", " NAME ", " QTH  ", " RMKS "};
    // Labels are six cells wide and start seven columns apart, with one more cell between the
    // fifth and the sixth.
    static const int COLUMNS[10] = {1, 8, 15, 22, 29, 37, 44, 51, 58, 65};
    clear_row(25);
    for (int i = 0; i < 10; ++i) put_text(COLUMNS[i], position_word(25, ATTR_ENTRY_KEYS), LABELS[i]);
}

}  // namespace tarnik
