/*
 * Draws the common start of a query, holds a notice until a key is pressed, and stops a search
 * whose files are not open.
 */
#include "search/search_common.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "entry/entry_screen.h"

namespace tarnik::search_detail {

void start_query(RunContext& run, std::string_view title) {
    draw_entry_form(run);
    put_text(20, position_word(4, ATTR_TITLE), title);
    clear_rows(16, 25);
}

void not_found_notice(std::string_view text) {
    put_text(15, position_word(19, ATTR_NOT_FOUND), text);
    read_key();
}

void require_files(RunContext& run, int order) {
    LogFiles& f = run.log();
    // Order 0 also needs the calls index and order 1 the code index; each pointer is tested before
    // is_open is called on it.
    const bool ok = f.open_qso() && f.open_qso()->is_open() && (order != 0 || (f.calls() && f.calls()->is_open())) &&
                    (order != 1 || (f.code() && f.code()->is_open()));
    if (!ok) raise_fatal(err::CANNOT_OPEN);
}

}  // namespace tarnik::search_detail
