// Date and time as texts, from the station clock (JST; UTC derived as local minus nine hours).
// Results are returned by value (no shared static buffers).
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarnik {

// 0: "HHMMJ" (JST); 1: "HH:MM:SS"; 2: "HHMMU" (UTC hour = JST hour - 9, the date is not moved).
std::string clock_time_text(int mode);
// 0: "YYMMDD"; 1: "YY-MM-DD"; 2: YYMMDD of the UTC date (JST minus nine hours); 3: "YYYY-MM-DD".
std::string clock_date_text(int mode);
// "YYMMDD" -> "YY-MM-DD" (missing characters read as blanks).
std::string date_with_hyphens(std::string_view yymmdd);
// "HHMMZ" -> "HH:MMZ" (missing characters read as blanks).
std::string time_with_colon(std::string_view hhmmz);

platform::DateTime today();  // the JST date (and time) now
platform::DateTime now();

}  // namespace tarnik
