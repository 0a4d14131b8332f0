/*
 * Lets the user pick an entry of the master table in a window over the form and writes its code to
 * CODE. The main loop asks for two characters, turns them into a query and hands the listing to a
 * cursor that walks the index. When nothing is typed, the key that ended the input changes the
 * kind, the area or the prompt, or closes the window. The area digit is kept in the entry state,
 * so it carries over to the next window.
 */
#include "entry/code_window.h"

#include <algorithm>
#include <string>

#include "console/boxes.h"
#include "console/console.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/band_marks.h"
#include "db/master_lookup.h"
#include "entry/code_window_text.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"
#include "fep/fep.h"
#include "platform/text.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_WINDOW_BOX = palette::MAGENTA;
constexpr std::uint8_t ATTR_TITLE = palette::CYAN;
constexpr std::uint8_t ATTR_PROMPT = palette::YELLOW;
constexpr std::uint8_t ATTR_GUIDE = palette::WHITE;
constexpr std::uint8_t ATTR_NOTICE = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_CURRENT = palette::YELLOW_REVERSE;       // the entry under the cursor
constexpr std::uint8_t ATTR_CURRENT_OTHER = palette::GREEN_REVERSE;  // the same for an entry of another kind

// The window area inside the frame.
constexpr int AREA_LEFT = 25, AREA_TOP = 10, AREA_RIGHT = 74, AREA_BOTTOM = 23;
// 23 - 10 + 1 = 14 rows, which is also the number of entries asked for in each listing.
constexpr std::size_t AREA_ROWS = AREA_BOTTOM - AREA_TOP + 1;
// Where the two characters are typed.
constexpr int TYPED_ROW = 17, TYPED_COLUMN = 53;

using platform::is_digit;

// The number is also the digit that queries and entries carry: kind 4 is '4' in FLG.
const char* kind_name(int kind) {
    switch (kind) {
        case 4: return "ＪＣＣ";
        case 5: return "ＪＣＧ";
        case 6: return "行政区";
        case 7: return "<町>";
        default: return "<村>";
    }
}

// The scroll region of the screen below is given back when the window closes, and the input
// method is switched off.
class WindowScope {
public:
    WindowScope() : region_(console().region) {}
    ~WindowScope() {
        fep_off();
        console().region = region_;
    }
    // A copy would switch the input method off and set the region a second time, perhaps while the
    // window is still open.
    WindowScope(const WindowScope&) = delete;
    WindowScope& operator=(const WindowScope&) = delete;

private:
    ScrollRegion region_;
};

// One entry of the list: " %s   %s  %s  %s  %c " with CODE, the first 28 bytes of QTH, HED,
// ERIA and the entry's mark on the form's band ("W", "C" or a blank).
void draw_entry(int row, const MasterRecord& r, BandIndex band, std::uint8_t attr) {
    char mark = ' ';
    // The band may lie outside the table; the mark then stays blank and the array is not indexed.
    if (band >= 0 && band < BAND_COUNT) {
        const char m = decode_band_marks(r.marks)[static_cast<std::size_t>(band)];
        if (m == 'W' || m == 'C') mark = m;
    }
    const std::string code = window_text({r.code.data(), r.code.size()}, 6);
    const std::string qth = window_text({r.qth.data(), r.qth.size()}, 28);
    const std::string hed = window_text({r.hed.data(), r.hed.size()}, 2);
    const std::string eria = window_text({&r.eria, 1}, 1);
    put_textf(AREA_LEFT, position_word(row, attr), " %s   %s  %s  %s  %c ", code.c_str(), qth.c_str(), hed.c_str(),
              eria.c_str(), mark);
}

enum class CursorEnd { Chosen, Escaped, OtherKey };

// The listed entries, then the cursor over the index from the first of them.
CursorEnd list_and_choose(MasterFiles& m, const CodeWindowListing& listing, int kind, BandIndex band, EntryForm& form) {
    clear_region();
    for (std::size_t i = 0; i < listing.entries.size() && i < AREA_ROWS; ++i)
        draw_entry(AREA_TOP + static_cast<int>(i), listing.entries[i], band, ATTR_GUIDE);

    MasterCursor cursor(m, listing.order);
    // front() needs an entry, so both callers deal with an empty result before they come here.
    MasterRecord here = listing.entries.front();
    // Cursor, here and row start on the same entry and must move together, or the highlight would
    // show one entry and Return choose another.
    cursor.seek_entry(here, listing.first_record);
    int row = AREA_TOP;
    for (;;) {
        // In code order every kind is the window's own.
        const bool own_kind = kind == 0 || here.flg == static_cast<char>('0' + kind);
        draw_entry(row, here, band, own_kind ? ATTR_CURRENT : ATTR_CURRENT_OTHER);
        const KeyCode key = read_key();
        // Drawn plain again before the key acts, so that a scroll does not carry the highlight
        // along.
        draw_entry(row, here, band, ATTR_GUIDE);
        MasterRecord r;
        switch (key) {
            case KEY_ARROW_UP:
                // Read into r first: at the end of the index here keeps the entry that is still on
                // the row.
                if (!cursor.prev(r)) break;
                here = r;
                // On the edge row the region scrolls and row stays; the next turn draws the new
                // entry there.
                if (row > AREA_TOP) --row;
                else scroll_region_down();
                break;
            case KEY_ARROW_DOWN:
                if (!cursor.next(r)) break;
                here = r;
                if (row < AREA_BOTTOM) ++row;
                else scroll_region_up();
                break;
            case KEY_RETURN: {
                const std::array<char, 6> code = chosen_code(here.code.data());
                form.set(form::CODE, std::string_view(code.data(), code.size()));
                return CursorEnd::Chosen;
            }
            case KEY_ESC: return CursorEnd::Escaped;
            default: return CursorEnd::OtherKey;
        }
    }
}

void show_prompt(RunContext& run, bool dx, bool by_prefecture, int kind, char area) {
    if (dx) {
        put_text(36, position_word(13, ATTR_TITLE), "【 ＤＸＣＣウインドウ 】");
        put_text(35, position_word(TYPED_ROW, ATTR_TITLE), "プリフィックス =>[   ]");
        // Kinds and areas do not apply to this prompt, so the guide to their keys is left out.
        return;
    }
    put_text(33, position_word(13, ATTR_TITLE), "【 " + full_width_digit(area) + "エリア・");
    // The first part is 3 + 2 + 8 = 13 columns wide, so the name goes on at 33 + 13 = 46.
    put_textf(46, position_word(13, ATTR_TITLE), "%sウインドウ 】", kind_name(kind));
    if (by_prefecture) {
        // Only digits are typed here, so the input method is off; for first letters it comes on
        // when the settings ask for it in CODE.
        fep_off();
        put_text(35, position_word(TYPED_ROW, ATTR_PROMPT), "都道府県ナンバー [   ]");
        show_prefectures(area);
    } else {
        if (run.settings.fep_fields() & FEP_CODE) fep_on();
        put_text(35, position_word(TYPED_ROW, ATTR_PROMPT), "頭文字を入力  => [   ]");
    }
    put_text(28, position_word(23, ATTR_GUIDE), "[↑]･[↓]・[Roll UP]･[Roll DOWN]キーで前後");
}

// Starts from the form's CODE with nothing typed. Kind 0 gives the cursor one colour for all
// entries, and any key that ends the list without a choice closes the window, where the main loop
// would ask again.
int window_from_index(MasterFiles& m, EntryForm& form, BandIndex band) {
    CodeWindowQuery q;
    q.mode = CodeWindowMode::CodeOrder;
    std::copy_n(form.field(form::CODE), q.code.size(), q.code.begin());
    const CodeWindowListing listing = code_window_list(m, q, AREA_ROWS);
    if (listing.found == CodeWindowFound::Nothing) return CODE_WINDOW_ESC;
    return list_and_choose(m, listing, 0, band, form) == CursorEnd::Chosen ? CODE_WINDOW_CHOSEN : CODE_WINDOW_ESC;
}

}  // namespace

char& code_window_area() { return entry_state().code_window_area; }

char propose_area_digit(const EntryForm& form, std::string_view area1_list, char current) {
    const char* ign = form.field(form::IGN);
    const std::string_view call = form.text(form::CALLSIGN);
    // IGN goes before the call sign: "JA3" gives '3', and a lone "3" gives the same through the
    // next test.
    if (!(ign[0] == ' ' && ign[1] == ' ') && is_digit(ign[2])) return ign[2];
    if (is_digit(ign[0]) && ign[1] == ' ' && ign[2] == ' ') return ign[0];
    // Must come before the digit test: a listed prefix means area 1 whatever its third character
    // is. An unlisted "JH3ABC" gives '3' below.
    if (!form.is_blank(form::CALLSIGN) && in_area1_prefix_list(call, area1_list)) return '1';
    if (is_digit(call[2])) return call[2];
    return current;
}

void show_prefectures(char area) {
    int row = AREA_TOP, column = AREA_LEFT;
    for (const Prefecture& p : prefectures_of_area(area)) {
        put_textf(column, position_word(row, ATTR_GUIDE), "%02d %s", p.number, p.name.c_str());
        column += 12;
        // Columns run 25, 37, 49, 61, so four prefectures share a row.
        if (column > 61) {
            column = AREA_LEFT;
            ++row;
        }
    }
}

int code_window(RunContext& run, int n) {
    EntryState& st = entry_state();
    if (!run.log().has_master()) return CODE_WINDOW_ESC;
    MasterFiles m = run.log().master_files();
    EntryForm& form = st.form;
    const BandIndex band = band_of_frequency(form.text(form::FREQ));

    SavedArea saved(22, 9, 77, 24);
    // Must come before set_scroll_region, since its constructor records the region to give back.
    WindowScope scope;
    draw_box(AREA_LEFT - 1, AREA_TOP - 1, AREA_RIGHT + 1, AREA_BOTTOM + 1, BOX_ALT, ATTR_WINDOW_BOX);
    set_scroll_region(AREA_LEFT, AREA_TOP, AREA_RIGHT, AREA_BOTTOM);
    clear_region();
    if (n == CODE_WINDOW_FROM_INDEX) return window_from_index(m, form, band);

    // The fifth character of TIME decides: "1234J" opens the domestic windows, anything else the
    // DX one.
    const bool domestic = form.field(form::TIME)[4] == 'J';
    const bool dx = !domestic || n == CODE_WINDOW_DX;
    // A number outside the domestic range falls back to the city window.
    int kind = dx ? CODE_WINDOW_DX : (n >= CODE_WINDOW_CITY && n <= CODE_WINDOW_VILLAGE ? n : CODE_WINDOW_CITY);
    // A reference into the entry state, so an area reached with the Roll keys is still there next
    // time. A DX window leaves it alone.
    char& area = code_window_area();
    if (!dx) area = propose_area_digit(form, run.settings.area1_prefix_list(), area);
    bool by_prefecture = false;

    for (;;) {
        clear_region();
        // The prompt and the Roll keys' arithmetic need a digit, and the stored area may not be
        // one yet.
        if (!dx && !is_digit(area)) area = '1';
        show_prompt(run, dx, by_prefecture, kind, area);

        std::string typed(2, ' ');
        KeyCode key;
        if (by_prefecture)
            key = edit_fixed(static_cast<std::uint16_t>(TYPED_COLUMN), position_word(TYPED_ROW), "##", typed);
        else key = edit_text(static_cast<std::uint16_t>(TYPED_COLUMN), position_word(TYPED_ROW), typed);

        // A blank first character counts as nothing typed, even when the second is filled.
        if (typed[0] == ' ') {
            if (dx) return CODE_WINDOW_ESC;
            switch (key) {
                case KEY_RETURN: by_prefecture = !by_prefecture; continue;
                case KEY_ARROW_DOWN: kind = kind == CODE_WINDOW_VILLAGE ? CODE_WINDOW_CITY : kind + 1; continue;
                case KEY_ARROW_UP: kind = kind == CODE_WINDOW_CITY ? CODE_WINDOW_VILLAGE : kind - 1; continue;
                // The areas form a ring: '9' goes to '0' and '0' + 1 is '1'; Roll Down runs the
                // other way.
                case KEY_ROLL_UP: area = area == '9' ? '0' : static_cast<char>(area + 1); continue;
                case KEY_ROLL_DOWN: area = area == '0' ? '9' : static_cast<char>(area - 1); continue;
                default: return CODE_WINDOW_ESC;
            }
        }

        // Switched off before the list, which reads single keys with read_key.
        fep_off();
        CodeWindowQuery q;
        q.kind = static_cast<char>('0' + kind);
        q.mode = by_prefecture ? CodeWindowMode::Prefecture : CodeWindowMode::FirstLetters;
        q.typed = {typed[0], typed[1]};
        q.area = area;
        const CodeWindowListing listing = code_window_list(m, q, AREA_ROWS);
        if (listing.found == CodeWindowFound::Nothing) {
            put_text(34, position_word(16, ATTR_NOTICE), " 該当データがありません \a");
            read_key();
            continue;
        }
        // The listing still has entries, so after a second's notice they are shown and can be
        // chosen.
        if (listing.found == CodeWindowFound::OnlyOtherAreas) {
            put_text(34, position_word(23, ATTR_NOTICE),
                     " " + full_width_digit(area) + "エリアのデータはありません \a");
            pause_seconds(1);
        }
        switch (list_and_choose(m, listing, kind, band, form)) {
            case CursorEnd::Chosen: return CODE_WINDOW_CHOSEN;
            case CursorEnd::Escaped: return CODE_WINDOW_ESC;
            // The kind, the area and the sort of prompt stay as they were; only the typed
            // characters start afresh.
            case CursorEnd::OtherKey: break;  // the window asks again
        }
    }
}

}  // namespace tarnik
