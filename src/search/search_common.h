// What the search screens share: the entry form kept aside while a search borrows it, the
// common start of a query and the notices.
#pragma once

#include <cstdint>
#include <string_view>

#include "entry/entry_form.h"
#include "entry/entry_state.h"
#include "settings/run_context.h"
#include "console/palette.h"

namespace tarnik::search_detail {

constexpr std::uint8_t ATTR_TITLE = palette::GREEN;
constexpr std::uint8_t ATTR_PROMPT = palette::WHITE;
constexpr std::uint8_t ATTR_NOT_FOUND = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_END = palette::CYAN_REVERSE;

// The entry form (and the current letter) as the entry screen left it, given back when the
// search ends however it ends; the search types into the form meanwhile.
class BorrowedForm {
public:
    BorrowedForm() : form_(entry_state().form), letter_(entry_state().letter) {}
    ~BorrowedForm() {
        entry_state().form = form_;
        entry_state().letter = letter_;
    }
    BorrowedForm(const BorrowedForm&) = delete;
    BorrowedForm& operator=(const BorrowedForm&) = delete;

private:
    EntryForm form_;
    FieldLetter letter_;
};

// The title at row 4, column 20, the entry form (rows 2-15) and rows 16-25 cleared.
void start_query(RunContext& run, std::string_view title);

// A notice at row 19, column 15 in the not-found attribute, then a key.
void not_found_notice(std::string_view text);

// Fails with FatalError 5 when the QSO table or the index of the order is not open.
void require_files(RunContext& run, int order);

}  // namespace tarnik::search_detail
