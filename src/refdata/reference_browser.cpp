/*
 * Shows the stations of a V or W table one per row and moves a highlighted current line through
 * them by key. reference_browser releases the loaded sets, opens the table and both indexes for
 * itself and runs a Browser until Esc; a local guard then closes them and reopens the sets, also
 * when an exception ends the run. Browser works in positions: record_at turns one into a record
 * number for the current order, and draw_line reads that record. current_ and row_ must change
 * together, because run redraws that pair around each key.
 */
#include "refdata/reference_browser.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "console/palette.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "refdata/reference_data.h"
#include "refdata/reference_internal.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_GUIDE = palette::CYAN_REVERSE;
constexpr std::uint8_t ATTR_COUNTER = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_ORDER_NAME = palette::GREEN_REVERSE;
constexpr std::uint8_t ATTR_CURRENT = palette::YELLOW_UNDERLINE;
constexpr int FIRST_ROW = 2;
constexpr int LAST_ROW = 24;
constexpr int PAGE_ROWS = 22;       // rows 2-23 above the current line
constexpr long FIRST_POSITION = 2;  // position 1 is the marker record
constexpr KeyCode SHIFTED_ROLL_UP = KEY_SHIFT_FLAG | KEY_ROLL_UP;
constexpr KeyCode SHIFTED_ROLL_DOWN = KEY_SHIFT_FLAG | KEY_ROLL_DOWN;

// Indexed by order_. Each name fills nine columns, so a new one written at column 71 covers the
// old.
const char* const ORDER_NAMES[3] = {" 入 力 順", "ｺｰﾙｻｲﾝ 順", "JCC/JCG順"};

// What the browser keeps for the rest of the run (reference_browser_reset puts it back).
struct ReferenceBrowserState {
    // The position each set's browser was left at.
    std::array<long, REFERENCE_SLOT_COUNT> remembered{FIRST_POSITION, FIRST_POSITION, FIRST_POSITION};
};
ReferenceBrowserState& browser_state() {
    static ReferenceBrowserState s;
    return s;
}

// True for the first byte of a double-byte Shift-JIS character; the values between the two ranges
// are single-byte.
bool sjis_lead_byte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Cuts text to n bytes without leaving half a double-byte character.
std::string cut(const std::string& text, std::size_t n) {
    std::string out = text.substr(0, n);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // A lead byte in the last place has lost its second byte and becomes a space. The second
        // byte is stepped over, since its value may itself lie in the lead range.
        if (sjis_lead_byte(static_cast<unsigned char>(out[i]))) {
            if (i + 1 == out.size()) out[i] = ' ';
            ++i;
        }
    }
    // Short text is padded, so the result is n bytes in either case.
    out.resize(n, ' ');
    return out;
}

// Keeps references to the table and indexes, which must stay open as long as it runs.
class Browser {
public:
    Browser(int slot, const std::string& tag, DbfTable& table, IndexFile& by_call, IndexFile& by_code)
        : table_(table), by_call_(by_call), by_code_(by_code), slot_(slot), tag_(tag) {
        // The marker counts as a record: 500 records give last_ 500 and 499 stations.
        last_ = static_cast<long>(table.record_count());
        stations_ = last_ - 1;
        size_ = static_cast<std::size_t>(stations_ + 100);
        try {
            // Element 0 is unused, hence the extra one. Elements start at 0, which means no
            // record, so a place the index does not fill is drawn as a blank line.
            arrays_[0].assign(size_ + 1, 0);
            arrays_[1].assign(size_ + 1, 0);
        } catch (const std::bad_alloc&) {
            raise_fatal(err::NO_MEMORY, 0, "reference browser");
        }
    }

    void run() {
        set_scroll_region(1, FIRST_ROW, 80, LAST_ROW);
        clear_region();
        put_textf(1, position_word(25, ATTR_GUIDE), "%-24s[↑]・[↓]で前後   T･先頭   B･最後   S･ソート%12s",
                  tag_.c_str(), "");
        put_textf(55, position_word(1, ATTR_COUNTER), "%19s/%-5ld", "", stations_);
        current_ = browser_state().remembered[static_cast<std::size_t>(slot_)];
        order_changed();
        for (;;) {
            const KeyCode key = read_key();
            // The old line loses its highlight before the key changes current_ and row_; the draw
            // after the switch marks the new one.
            draw_line(current_, row_, false);
            switch (key) {
                case KEY_ARROW_DOWN: down(); break;
                case KEY_ARROW_UP: up(); break;
                // The current line becomes the top row, so a full page moves on by 22 stations.
                case KEY_ROLL_DOWN: page_from(current_); break;
                case SHIFTED_ROLL_DOWN:
                    // The jump is held back near the end: with last_ 500, position 100 gives top
                    // 238, but 490 gives 479 and not 628.
                    page_from(std::min(current_ + 138, std::max(FIRST_POSITION, last_ - 21)));
                    break;
                case KEY_ROLL_UP: back(44); break;
                case SHIFTED_ROLL_UP: back(320); break;
                case 'T':
                case 't': page_from(FIRST_POSITION); break;
                case 'B':
                case 'b':
                    // With 499 stations the top is 478: rows 2-23 show 478-499 and the last, 500,
                    // is current on row 24. A list of under 22 stations ignores the key.
                    if (stations_ >= 22) page_from(stations_ - 21);
                    break;
                case 'S':
                case 's':
                    order_ = (order_ + 1) % 3;
                    order_changed();
                    break;
                // The position is stored only here, so a run ended by an exception keeps the
                // earlier one.
                case KEY_ESC: browser_state().remembered[static_cast<std::size_t>(slot_)] = current_; return;
                default: break;
            }
            draw_line(current_, row_, true);
        }
    }

private:
    // The record number at a position of the current order (0: none).
    std::uint32_t record_at(long position) {
        if (position < FIRST_POSITION || position > last_) return 0;
        if (order_ == 0) return static_cast<std::uint32_t>(position);
        std::vector<std::uint16_t>& a = arrays_[order_ - 1];
        // An index is read through once, when its order is first shown; later calls use the array.
        if (!filled_[order_ - 1]) fill(order_ - 1);
        return static_cast<std::size_t>(position) < a.size() ? a[static_cast<std::size_t>(position)] : 0;
    }

    // Element k (from 1) is the record of the k-th index entry; never more than the array holds,
    // whatever a stale index may hold.
    void fill(int which) {
        IndexFile& x = which == 0 ? by_call_ : by_code_;
        std::vector<std::uint16_t>& a = arrays_[which];
        std::size_t k = 1;
        for (std::uint32_t r = ndx_first(x); r != 0 && k < a.size(); r = ndx_next(x), ++k)
            a[k] = static_cast<std::uint16_t>(r <= 0xFFFF ? r : 0);
        filled_[which] = true;
    }

    void draw_line(long position, int row, bool highlight) {
        ReferenceHit hit;
        std::string line(80, ' ');
        std::vector<std::uint8_t> data(table_.data_length());
        const std::uint32_t recno = record_at(position);
        // No record, another record length or a failed read leaves the 80 spaces, which are still
        // written to the row.
        if (recno >= 1 && table_.data_length() == 103 && dbf_read(table_, recno, data.data()) == err::OK) {
            refdata_detail::hit_from_table_record(data.data(), hit);
            line = hit.call() + " " + hit.name() + hit.code() + hit.qth() + cut(hit.remark(), 27);
        }
        put_text(1, position_word(row, highlight ? ATTR_CURRENT : default_attribute()), line);
    }

    // A page from `top`: rows 2-23, and the next station current on row 24; a list that ends
    // first leaves its last station current (with the bell).
    void page_from(long top) {
        if (top < FIRST_POSITION) top = FIRST_POSITION;
        clear_region();
        long p = top;
        int row = FIRST_ROW;
        // Stops short of last_ so that the last station is left for the current line: with top 2
        // and last_ 10, positions 2-9 fill rows 2-9 and 10 is current on row 10.
        for (; row < LAST_ROW && p < last_; ++row, ++p) draw_line(p, row, false);
        current_ = p;
        row_ = row;
        // Reached only when top lies past last_. With just the marker, current_ becomes 1, which
        // draws blank and counts as 0.
        if (p > last_) {  // no station at all
            current_ = last_;
            row_ = FIRST_ROW;
        }
        if (row < LAST_ROW) beep();
        draw_line(current_, row_, true);
        show_counter();
    }

    void show_counter() { put_textf(69, position_word(1, ATTR_COUNTER), "%5ld", current_ - 1); }

    void order_changed() {
        put_text(71, position_word(25, ATTR_ORDER_NAME), ORDER_NAMES[order_]);
        page_from(current_ - 23);
    }

    void down() {
        // On row 24 the region scrolls and row_ stays; run then draws the new current line there.
        if (current_ >= last_) {
            beep();
            return;
        }
        ++current_;
        if (row_ < LAST_ROW) {
            ++row_;
        } else {
            scroll_region_up();
        }
        show_counter();
    }

    void up() {
        // In an empty list current_ goes from 1 to 2, which is past last_ and so still draws
        // blank.
        if (current_ <= FIRST_POSITION) {
            current_ = FIRST_POSITION;
            beep();
            return;
        }
        --current_;
        if (row_ > FIRST_ROW) {
            --row_;
        } else {
            scroll_region_down();
        }
        show_counter();
    }

    void back(long by) {
        long top = current_ - by;
        // From position 30, 44 back would be -14, so the bell sounds and the page starts at 2.
        if (top < FIRST_POSITION) {
            top = FIRST_POSITION;
            beep();
        }
        page_from(top);
    }

    DbfTable& table_;
    IndexFile& by_call_;
    IndexFile& by_code_;
    int slot_;
    std::string tag_;
    long last_ = 1, stations_ = 0;
    std::size_t size_ = 0;
    // Element 0 belongs to by_call_ and 1 to by_code_, that is order_ - 1; input order needs no
    // array.
    std::array<std::vector<std::uint16_t>, 2> arrays_;
    std::array<bool, 2> filled_{false, false};
    int order_ = 0;
    long current_ = FIRST_POSITION;
    int row_ = LAST_ROW;
};

}  // namespace

void reference_browser(ReferenceData& data, int slot) {
    if (slot != REFERENCE_SLOT_V && slot != REFERENCE_SLOT_W) return;
    const ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
    // Copied before the release, so the browser does not depend on what the release leaves in the
    // set.
    const std::string table_path = set.table_path, id0 = set.id0_path, id1 = set.id1_path, tag = set.tag;
    reference_release(data, true);

    // Declared before anything is opened, so that its destructor also cleans up after a failed
    // open. The browser's own handles are closed before the sets open theirs again, and the scroll
    // region is widened to the full screen before the clear.
    struct Opened {
        explicit Opened(ReferenceData& d) : data(d) {}
        ReferenceData& data;
        DbfTable table;
        IndexFile by_call, by_code;
        ~Opened() {
            if (table.is_open()) dbf_close(table);
            ndx_close(by_call);
            ndx_close(by_code);
            set_scroll_region(1, 1, 80, 25);
            reference_reopen(data);
            clear_screen();
        }
    } o(data);
    // Even an empty list needs its marker record, so a table with no records counts as not opened.
    if (dbf_open(table_path, o.table, DbfAccess::ReadOnly) != err::OK || o.table.record_count() < 1 ||
        ndx_open(id0, o.by_call) != err::OK || ndx_open(id1, o.by_code) != err::OK) {
        raise_fatal(err::CANNOT_OPEN, 0, table_path);
    }
    Browser(slot, tag, o.table, o.by_call, o.by_code).run();
}

void reference_browser_reset() { browser_state() = ReferenceBrowserState{}; }

}  // namespace tarnik
