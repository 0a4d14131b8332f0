// Moving through a table by an order (slot 0-4, or ORDER_NATURAL for record order) and reading
// the record reached into the caller's record buffer (record length - 1 bytes).
//
// A record read through an index is checked: when the table lacks the record the index names,
// or the key built from the record differs from the key at the index position, the result is
// 15 (index rebuild needed).
//
// table_skip, table_first and table_last return 0, 10, 11, 12 or 13; every other code (15
// included) is thrown as FatalError. table_seek returns 0, 12, 15 or the read's code without
// throwing.
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/index_slots.h"

#include <cstdint>
#include <string_view>

namespace tarnik {

// Natural order: record current + n (10 or 11 past either end). By index: n single steps
// (12 when the end comes first, 13 the beginning), passing over hidden master entries in
// orders 2 and 3 while the slots' flag is set.
ErrorCode table_skip(DbfTable& t, void* record, std::int32_t n, int order, IndexSlots& s);
// The first entry whose key begins with the text (its length); 12 when there is none.
ErrorCode table_seek(DbfTable& t, void* record, std::string_view key_text, int order, IndexSlots& s);
// Record 1 / the last record, or the first / last index entry. An empty index gives 12.
ErrorCode table_first(DbfTable& t, void* record, int order, IndexSlots& s);
ErrorCode table_last(DbfTable& t, void* record, int order, IndexSlots& s);

// Whether the index entry's key is a hidden master entry for that order (fourth code character
// above "A"); false for every order but 2 and 3.
bool table_entry_hidden(int order, std::string_view key);

}  // namespace tarnik
