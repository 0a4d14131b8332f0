// The code windows opened from the CODE field: the master entries of one kind found by the
// first letters of the place name or by prefecture (with the call area), the DXCC window found
// by prefix, and the list in code order from a code. The operator picks an entry with the
// cursor and Return; it becomes the form's CODE.
#pragma once

#include <string_view>

#include "db/master_lookup.h"  // in_area1_prefix_list
#include "entry/entry_form.h"
#include "settings/run_context.h"

namespace tarnik {

// The call-area digit of the windows, kept for the run ("1" at the start).
char& code_window_area();

// The area digit proposed when a window opens, the first rule that applies: the suffix's third
// character when it is a digit and its first two are not blank; the suffix's first character
// when it is a digit followed by two blanks; "1" for a call sign (not blank) in the area-1
// prefix list; the call sign's third character when it is a digit; else `current`.
char propose_area_digit(const EntryForm& form, std::string_view area1_list, char current);

// `show_prefectures`: the prefectures of one call area as "%02d %s" from row 10, column 25,
// four to a row (12 columns apart).
void show_prefectures(char area);

// `code_window`(n): n is the FLG digit of the kind (4 cities, 5 counties, 6 wards, 7 towns,
// 8 villages; a DX entry always gets the DXCC window, kind 3), or CODE_WINDOW_FROM_INDEX (-1)
// to list the master entries in code order from the form's CODE. Returns CODE_WINDOW_CHOSEN
// (1) with the entry's code in the form's CODE (a DX code as its "A" code), or
// CODE_WINDOW_ESC (27). Rows 9-24, columns 22-77 are saved and restored.
int code_window(RunContext& run, int n);

// Puts the code windows, the DX candidate list and the list of QSOs by code back into the
// hooks of the field editors (CODE, IGN and QTH), as they are by default.
void install_code_window_hooks();

}  // namespace tarnik
