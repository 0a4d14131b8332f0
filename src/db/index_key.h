// Key expressions: field names of a table joined by "+" (blanks also separate). The key of a
// record is the concatenation of those fields' bytes as stored, in the order of the expression.
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

// Where one field of the key lies in the record data (the deletion flag not counted).
struct KeyPart {
    std::size_t offset = 0;
    std::size_t width = 0;
};

struct IndexKey {
    std::string expression;
    std::vector<KeyPart> parts;
    std::size_t length = 0;  // K, the sum of the widths
};

// Finds every name of the expression among the table's fields (exact, case-sensitive).
// 26 when a name is not a field, a field is not of type "C", the expression names nothing,
// or the key would be longer than an index page can hold two of.
ErrorCode index_key_parse(const DbfTable& t, std::string_view expression, IndexKey& out);
// The key of a record, from its data bytes (record length - 1 bytes), into out (K bytes).
void index_key_build(const IndexKey& k, const std::uint8_t* data, std::uint8_t* out);
std::string index_key_of(const IndexKey& k, const std::uint8_t* data);

}  // namespace tarnik
