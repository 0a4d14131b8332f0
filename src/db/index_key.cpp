/*
 * Parses a key expression once into offset and width pairs, then builds each record's key by
 * copying those byte ranges end to end.
 */
#include "db/index_key.h"

#include "db/ndx_page.h"

#include <cstring>

namespace tarnik {

ErrorCode index_key_parse(const DbfTable& t, std::string_view expression, IndexKey& out) {
    IndexKey k;
    k.expression = std::string(expression);
    const std::size_t data_len = t.data_length();
    std::size_t i = 0;
    while (i < expression.size()) {
        // Separators are skipped singly, so "+A++B" parses like "A+B".
        if (expression[i] == '+' || expression[i] == ' ') {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < expression.size() && expression[j] != '+' && expression[j] != ' ') ++j;
        const DbfField* f = t.find_field(std::string(expression.substr(i, j - i)));
        // Field offsets count the deletion flag as byte 0: offset 1 with width 10 needs at least
        // 10 data bytes.
        if (!f || f->type != 'C' || f->width == 0 || f->offset < 1 || f->offset - 1 + f->width > data_len)
            return err::BAD_KEY_EXPR;
        k.parts.push_back({f->offset - 1, f->width});
        k.length += f->width;
        i = j;
    }
    if (k.parts.empty() || k.length > ndx::MAX_KEY_LENGTH) return err::BAD_KEY_EXPR;
    // Assigned only after every check, so a rejected expression leaves out unchanged.
    out = std::move(k);
    return err::OK;
}

void index_key_build(const IndexKey& k, const std::uint8_t* data, std::uint8_t* out) {
    for (const KeyPart& p : k.parts) {
        std::memcpy(out, data + p.offset, p.width);
        out += p.width;
    }
}

std::string index_key_of(const IndexKey& k, const std::uint8_t* data) {
    std::string s(k.length, '\0');
    index_key_build(k, data, reinterpret_cast<std::uint8_t*>(s.data()));
    return s;
}

}  // namespace tarnik
