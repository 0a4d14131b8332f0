#include "entry/station_memo.h"

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/screen.h"
#include "entry/entry_state.h"
#include "fep/fep.h"
#include "platform/text.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_MEMO_BOX = palette::MAGENTA_REVERSE;
constexpr std::uint8_t ATTR_MEMO_LINE = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_MEMO_HEADING = palette::CYAN_REVERSE;
constexpr std::uint8_t ATTR_CALL = palette::WHITE;
constexpr int MEMO_COLUMN = 20, MEMO_FIRST_ROW = 2;

using platform::is_digit;

// The rule of the call-sign step: a line that holds a suffix only has it moved to positions
// 4-6 with blanks in front.
bool move_suffix_only(std::string& l) {
    if (l[3] != ' ' || l[4] != ' ') return false;
    if (l[0] < 'A' || l[0] > 'Z' || is_digit(l[1]) || is_digit(l[2])) return false;
    l[3] = l[0];
    l[4] = l[1];
    l[5] = l[2];
    l[0] = l[1] = l[2] = ' ';
    return true;
}

// FREQ from its first non-digit (after the first character) on becomes the line's text from
// the point on.
void take_frequency_fraction(const std::string& l, std::size_t point, EntryForm& form) {
    char* freq = form.field(form::FREQ);
    std::size_t i = 1;
    while (i < form::FREQ.width && is_digit(freq[i])) ++i;
    for (std::size_t j = i, k = point; j < form::FREQ.width; ++j, ++k) freq[j] = k < l.size() ? l[k] : ' ';
}

int previous_line(int n) { return (n + MEMO_LINE_COUNT - 1) % MEMO_LINE_COUNT; }
int next_line(int n) { return (n + 1) % MEMO_LINE_COUNT; }

// Text typed into the memo is shown as it is; bytes from elsewhere never steer the terminal.
std::string shown(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

}  // namespace

KeyCode take_memo_line(std::string& line, EntryForm& form) {
    std::string l = line;
    l.resize(MEMO_LINE_WIDTH, ' ');
    if (l[0] == ' ' && l[1] == ' ') return KEY_ESC;
    upper_in_place(l);
    const bool suffix_only = move_suffix_only(l);

    const std::size_t slash = l.find('/');
    if (slash != std::string::npos) {
        l[slash] = ' ';
        std::string suffix = l.substr(slash + 1, form::IGN.width);
        // The suffix ends at a blank: "JA1ABC/1 7.025" has the suffix 1, not "1 7".
        const std::size_t blank = suffix.find(' ');
        if (blank != std::string::npos) suffix.resize(blank);
        form.set(form::IGN, suffix);
    }
    // Six characters come from the line; a seventh left over from an earlier call would
    // make another station of it.
    form.set(form::CALLSIGN, l.substr(0, 6));

    const std::size_t point = l.find('.');
    if (point != std::string::npos) take_frequency_fraction(l, point, form);

    line.assign(MEMO_LINE_WIDTH, ' ');
    return suffix_only ? KEY_ESC : KEY_RETURN;
}

KeyCode memo_window() {
    EntryState& st = entry_state();
    StationMemo& memo = st.memo;
    for (std::string& l : memo.lines) l.resize(MEMO_LINE_WIDTH, ' ');
    if (memo.current < 0 || memo.current >= MEMO_LINE_COUNT) memo.current = 0;

    SavedArea area(17, 1, 62, 17);
    draw_box(19, 1, 60, 17, BOX_SQUARE, ATTR_MEMO_BOX);
    for (int i = 0; i < MEMO_LINE_COUNT; ++i)
        put_text(MEMO_COLUMN, position_word(MEMO_FIRST_ROW + i, ATTR_MEMO_LINE),
                 shown(memo.lines[static_cast<std::size_t>(i)]));
    put_text(20, position_word(1, ATTR_MEMO_HEADING), "ｺｰﾙｻｲﾝ");
    put_text(36, position_word(1, ATTR_MEMO_BOX), " メ  モ ");

    KeyCode result = KEY_ESC;
    for (bool editing = true; editing;) {
        std::string& line = memo.lines[static_cast<std::size_t>(memo.current)];
        const int row = MEMO_FIRST_ROW + memo.current;
        const KeyCode key = edit_text(MEMO_COLUMN, static_cast<std::uint16_t>(row), line);
        put_text(MEMO_COLUMN, position_word(row, ATTR_MEMO_LINE), shown(line));
        switch (key) {
            case KEY_ARROW_UP: memo.current = previous_line(memo.current); break;
            case KEY_ARROW_LEFT:
            case KEY_BS:
                field_editor_state().edit_start_position = -1;
                memo.current = previous_line(memo.current);
                break;
            case KEY_ARROW_DOWN: memo.current = next_line(memo.current); break;
            case KEY_RETURN:
                result = take_memo_line(line, st.form);
                editing = false;
                break;
            default:
                result = key;
                editing = false;
                break;
        }
    }

    fep_off();
    area.restore();
    put_text(4, position_word(8, ATTR_CALL), shown(st.form.text(form::CALLSIGN)));
    return result;
}

}  // namespace tarnik
