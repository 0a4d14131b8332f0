#include "app/viewer.h"

#include <algorithm>

#include "app/app_state.h"
#include "app/viewer_lookup.h"
#include "console/boxes.h"
#include "console/palette.h"
#include "console/charset.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "platform/file.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_KEY_GUIDE = palette::CYAN_REVERSE;
constexpr std::uint8_t ATTR_TITLE_LINE = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_PAGE_NUMBER = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_NOTICE_BOX = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_NOTICE_TEXT = palette::WHITE;
constexpr std::uint8_t END_MARKER = 0x1A;
constexpr std::uint8_t FORM_FEED = 0x0C;
constexpr int LAST_COLUMN = 80;

// What the viewer keeps for the rest of the run: where each document was left
// (reset_document_views puts it back).
struct ViewerState {
    std::array<DocumentView, DOCUMENT_COUNT> views{};
};
ViewerState& viewer_state() {
    static ViewerState s;
    return s;
}

// Where the cursor of the console driver stands while a page is laid out. Writing the last
// column moves it to the start of the next row at once, as the console does.
struct Pen {
    int row = VIEWER_FIRST_ROW;
    int col = 1;
    bool just_wrapped = false;  // the last character filled the row

    bool past_page() const { return row > VIEWER_LAST_ROW; }
    void new_line() {
        ++row;
        col = 1;
    }
    void advance(int width) {
        col += width;
        just_wrapped = col > LAST_COLUMN;
        if (just_wrapped) new_line();
    }
};

// After a row that the text filled to the last column, a line end right behind it belongs to
// that row: it would otherwise leave an empty row.
std::size_t skip_line_end(std::string_view bytes, std::size_t i) {
    if (i < bytes.size() && bytes[i] == '\r') ++i;
    if (i < bytes.size() && bytes[i] == '\n') ++i;
    return i;
}

}  // namespace

DocumentView& document_view(int document) { return viewer_state().views.at(static_cast<std::size_t>(document)); }

void reset_document_views() { viewer_state() = ViewerState{}; }

PageText layout_page(std::string_view bytes, bool file_ends) {
    PageText page;
    Pen pen;
    std::size_t i = 0;
    auto page_full = [&](std::size_t next) {
        page.has_next = !(file_ends && next >= bytes.size()) &&
                        !(next < bytes.size() && static_cast<std::uint8_t>(bytes[next]) == END_MARKER);
        page.next = next;
        return page;
    };
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        const bool wrapped = pen.just_wrapped;
        pen.just_wrapped = false;
        if (b == END_MARKER) return page;
        if (b == FORM_FEED) {
            page.has_next = true;
            page.next = i + 1;
            return page;
        }
        if (b == '\r') {
            if (!wrapped) page.output += '\r';
            pen.col = 1;
            pen.just_wrapped = wrapped;  // CR LF after a full row still belongs to it
            ++i;
            continue;
        }
        if (b == '\n') {
            ++i;
            if (wrapped) continue;
            pen.new_line();
            if (pen.past_page()) return page_full(i);
            // A bare LF (a file written on POSIX) starts a line too.
            page.output += page.output.empty() || page.output.back() != '\r' ? "\r\n" : "\n";
            continue;
        }
        if (b == '\t') {
            const int next_stop = ((pen.col - 1) / 8 + 1) * 8 + 1;
            pen.col = std::min(next_stop, LAST_COLUMN);
            page.output += '\t';
            ++i;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {  // no other control byte reaches the console
            ++i;
            continue;
        }
        std::size_t len = 1;
        int width = 1;
        if (is_sjis_lead(b)) {
            if (i + 1 >= bytes.size() && !file_ends) {
                page.has_next = true;  // the trail byte was not read: the next page takes both
                page.next = i;
                return page;
            }
            if (i + 1 < bytes.size() && is_sjis_trail(static_cast<std::uint8_t>(bytes[i + 1]))) {
                len = 2;
                width = 2;
            }
        }
        if (width == 2 && pen.col == LAST_COLUMN) {  // a double-width character wraps whole
            pen.new_line();
            if (pen.past_page()) return page_full(i);
            page.output += "\r\n";
        }
        if (len == 1 && is_sjis_lead(b)) page.output += '?';  // a lead byte without its trail
        else page.output.append(bytes.substr(i, len));
        i += len;
        pen.advance(width);
        if (pen.past_page()) return page_full(skip_line_end(bytes, i));
    }
    if (!file_ends) {  // the bytes read ran out before the page did
        page.has_next = true;
        page.next = i;
    }
    return page;
}

namespace {

void cannot_open(const char* name) {
    draw_box(26, 10, 52, 12, BOX_SQUARE, ATTR_NOTICE_BOX);
    put_textf(27, position_word(11, ATTR_NOTICE_TEXT), " %s can't open ! \a", name);
    pause_seconds(2);
    clear_screen();
    flush_keys();
}

// Shows page `view.current_page` and enters the start of the page after it.
void show_page(platform::File& file, DocumentView& view) {
    const std::uint64_t start = view.page_start[static_cast<std::size_t>(view.current_page)];
    std::string buffer(VIEWER_PAGE_BYTES, '\0');
    platform::IoStatus st = file.read_at(start, buffer.data(), buffer.size());
    const std::size_t got = st.ok() ? st.count : 0;  // a read error ends the document here
    buffer.resize(got);
    const PageText page = layout_page(buffer, got < VIEWER_PAGE_BYTES);

    clear_rows(VIEWER_FIRST_ROW, 24);
    set_cursor(1, VIEWER_FIRST_ROW);
    console_write("\x1b[m");
    console_write(page.output);

    const int next = view.current_page + 1;
    if (page.has_next && next < VIEWER_MAX_PAGES && next <= view.known_pages) {
        view.page_start[static_cast<std::size_t>(next)] = start + page.next;
        if (next == view.known_pages) ++view.known_pages;
    }
    put_textf(73, position_word(1, ATTR_PAGE_NUMBER), " %-2d頁 ", view.current_page + 1);
}

}  // namespace

void view_document(const AppState& state, int document, const char* name) {
    std::string path = locate_document(name, state.home);
    if (path.empty() && !state.home.empty() && install_document(document, state.home + "/" + name))
        path = state.home + "/" + name;
    int e = 0;
    platform::File file;
    if (!path.empty()) file = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!file.is_open()) {
        cannot_open(name);
        return;
    }
    DocumentView& view = document_view(document);
    if (!view.opened) {
        view = DocumentView{};
        view.opened = true;
        view.known_pages = 1;
    }
    put_textf(1, position_word(25, ATTR_KEY_GUIDE), "%29s[↑]前頁 ・ [↓]次頁%30s ", "", name);
    put_text(56, position_word(1, ATTR_TITLE_LINE), blanks(25));
    for (;;) {
        show_page(file, view);
        switch (flush_and_read_key()) {
            case KEY_ROLL_DOWN:
            case KEY_ARROW_DOWN:
                view.current_page = view.current_page + 1 < view.known_pages ? view.current_page + 1 : 0;
                break;
            case KEY_ROLL_UP:
            case KEY_ARROW_UP:
                view.current_page = view.current_page > 0 ? view.current_page - 1 : view.known_pages - 1;
                break;
            default:
                file.close();
                clear_screen();
                flush_keys();
                return;
        }
    }
}

}  // namespace tarnik
