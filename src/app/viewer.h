// The document viewer of the main menu: TARNIK.TXT (Roll Down), TARNIK.YOU (Roll Up) and
// TARNIK.DOC (HELP), shown page by page on rows 2-23. Each document remembers for the whole
// run the page it was left on and the start of every page found so far (at most 100).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik {

struct AppState;

constexpr int DOCUMENT_TXT = 0;  // Roll Down
constexpr int DOCUMENT_YOU = 1;  // Roll Up
constexpr int DOCUMENT_DOC = 2;  // HELP
constexpr int DOCUMENT_COUNT = 3;

constexpr int VIEWER_MAX_PAGES = 100;
constexpr std::size_t VIEWER_PAGE_BYTES = 2000;  // read for one page
constexpr int VIEWER_FIRST_ROW = 2;
constexpr int VIEWER_LAST_ROW = 23;

struct DocumentView {
    bool opened = false;   // set at the first successful opening in the run
    int current_page = 0;  // 0-based
    int known_pages = 0;
    std::array<std::uint64_t, VIEWER_MAX_PAGES> page_start{};
};

// The state of one document (0-2); reset_document_views forgets all of them (tests).
DocumentView& document_view(int document);
void reset_document_views();

// One page laid out from the bytes read at its start.
struct PageText {
    // What goes to the console driver: printable bytes, CR, LF and TAB only. Every other
    // control byte of the file (ESC, BEL, BS ...) is dropped, so nothing in a document can
    // steer the console.
    std::string output;
    bool has_next = false;  // another page follows
    std::size_t next = 0;   // its start, counted from this page's start
};

// Lays out a page that starts at row 2, column 1. The page ends at the end marker 0x1A, at a
// form feed (the next page starts after it), or when row 23 is full; a line that fills the
// last column wraps. `file_ends` tells whether the file ends right after `bytes`.
PageText layout_page(std::string_view bytes, bool file_ends);

// Shows the document (looked for in the current folder, then the home folder) and pages
// through it: Roll Down or ↓ next page (after the last known page comes the first), Roll Up or
// ↑ previous page (before the first the last known page); any other key leaves.
void view_document(const AppState& state, int document, const char* name);

// The system's own copy of a document (Shift-JIS, CR LF lines, 0x1A at the end). When neither
// folder holds the document, the viewer first writes this copy to the home folder, as the help
// window does with TARNIK.HLP; a file that is there is never replaced.
std::string document_image(int document);
bool install_document(int document, const std::string& path);

}  // namespace tarnik
