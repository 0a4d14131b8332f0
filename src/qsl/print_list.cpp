/*
 * Builds the list of records to print for a range, either as plain record numbers or sorted by
 * call area. For a sorted list each record is read and print_list_key reduces it to a group and a
 * seven-byte key, which sorts_before compares byte by byte. The special cases are therefore
 * written into the key itself, and the comparison knows nothing of call signs.
 */
#include "qsl/print_list.h"

#include <algorithm>
#include <cstring>

#include "db/error_code.h"
#include "entry/code_window.h"

namespace tarnik {

PrintListEntry print_list_key(const QsoRecord& q, std::uint32_t record, std::string_view area1_list,
                              std::string_view whole_call) {
    std::string c = q.call_sign();
    std::string rest;
    if (!whole_call.empty()) {
        c.assign(whole_call.substr(0, std::min<std::size_t>(whole_call.size(), 7)));
        c.resize(7, ' ');
        if (whole_call.size() > 7) rest.assign(whole_call.substr(7));
    }
    // The third character gives the area: '2' is group 2, and '0' becomes 10 to follow 9.
    int g = (static_cast<unsigned char>(c[2]) - 48) & 0xFF;
    if (g == 0) g = 10;
    if (in_area1_prefix_list(c, area1_list)) {
        g += 110;
    } else {
        // ':' is the character after '9', so area 0 also sorts last within the key.
        if (c[2] == '0') c[2] = ':';
        if (c[0] == '8') {
            g = 140;
        } else if (c[0] == '7' && c[1] == 'J') {
            g = 100;
        } else if (c[5] == ' ' && c[6] == ' ') {
            // "JA2AB  " becomes "JA2 AB ", which sorts before "JA2ABC ". The moves must run from
            // the right, or a letter would be overwritten before it is copied.
            c[5] = c[4];
            c[4] = c[3];
            c[3] = ' ';
        }
    }
    if (q.time[1] & 0x80) {
        if (c[0] == '0') c[0] = ':';
        // This replaces the group found above: calls starting with a letter get 200, those with a
        // digit 210.
        g = static_cast<unsigned char>(c[0]) <= ':' ? 210 : 200;
    }
    PrintListEntry e;
    e.group = static_cast<std::uint8_t>(g & 0xFF);
    std::memcpy(e.key.data(), c.data(), 7);
    e.record = record;
    e.rest = std::move(rest);
    return e;
}

namespace {
std::array<std::uint8_t, 8> key_bytes_of(const PrintListEntry& e) {
    std::array<std::uint8_t, 8> b{};
    b[0] = e.group;
    std::memcpy(b.data() + 1, e.key.data(), 7);
    return b;
}
std::array<std::uint8_t, 4> record_bytes_of(const PrintListEntry& e) {
    std::array<std::uint8_t, 4> b{};
    // The low byte is compared first, so among equal calls record 256 (00 01) comes before record
    // 1 (01 00); a numeric comparison would change the order.
    for (int k = 0; k < 4; ++k) b[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(e.record >> (8 * k));
    return b;
}
// The 12 bytes in their order, the rest of a whole call between the key and the record number.
bool sorts_before(const PrintListEntry& a, const PrintListEntry& b) {
    const auto ka = key_bytes_of(a), kb = key_bytes_of(b);
    if (ka != kb) return ka < kb;
    if (a.rest != b.rest) return a.rest < b.rest;
    return record_bytes_of(a) < record_bytes_of(b);
}
}  // namespace

bool build_print_list(DbfTable& qso, long start, long end, PrintOrder order, std::string_view area1_list,
                      std::vector<PrintListEntry>& out, const WholeCalls* whole_calls) {
    out.clear();
    end = std::min<long>(end, static_cast<long>(qso.record_count()));
    long count = end - start + 1;
    // Tested before the empty range, with both ends counted: 1 to 5400 passes, 1 to 5401 does not.
    if (count > PRINT_LIST_LIMIT) return false;
    if (count <= 0 || start < 1) return true;
    out.reserve(static_cast<std::size_t>(count));
    if (order == PrintOrder::Number) {
        for (long n = start; n <= end; ++n) {
            PrintListEntry e;
            e.record = static_cast<std::uint32_t>(n);
            out.push_back(e);
        }
        return true;
    }
    std::vector<std::uint8_t> data(qso.data_length());
    for (long n = start; n <= end; ++n) {
        if (ErrorCode rc = dbf_read(qso, static_cast<std::uint32_t>(n), data.data()); rc != err::OK) {
            // The caller is not left with a half-built list.
            out.clear();
            raise_fatal(err::DB_READ, 0, qso.path);
        }
        QsoRecord q;
        qso_unpack(data.data(), q);
        out.push_back(print_list_key(q, static_cast<std::uint32_t>(n), area1_list,
                                     whole_calls ? std::string_view(whole_calls->of(q)) : std::string_view()));
    }
    const bool descending = order == PrintOrder::Descending;
    std::stable_sort(out.begin(), out.end(), [descending](const PrintListEntry& a, const PrintListEntry& b) {
        // Swapping the arguments reverses the whole order, ties on the record number included.
        return descending ? sorts_before(b, a) : sorts_before(a, b);
    });
    return true;
}

}  // namespace tarnik
