// The criteria form of F and L: the entry form's fields typed with partial texts, and the
// date range on row 17.
#pragma once

#include <string>
#include <string_view>

#include "search/search_criteria.h"
#include "settings/run_context.h"

namespace tarnik {

enum class CriteriaEnd { Execute, Cancel };

// Today's date (JST) as yymmdd.
std::string today_yymmdd();

// `edit_criteria`: blanks the criteria (date-from "000000", date-to today), draws the form and
// runs the field loop until f･1 (execute) or ESC (cancel); TAB blanks everything and starts
// again. Rows 16-24 are cleared at the end. The entry form holds the criteria meanwhile.
// The title is shown at row 4, column 20 each time the form is drawn.
CriteriaEnd edit_criteria(RunContext& run, SearchCriteria& criteria, std::string_view title);

}  // namespace tarnik
