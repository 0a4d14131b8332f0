/*
 * Sorts fixed-size items, each a 4-byte little-endian record number followed by its key, first in
 * memory and then across files. sort_items puts one buffer of items in order, and sort_merge_runs
 * joins such sorted runs two by two, passing them back and forth between two work files until one
 * is left. Both must use the same order, key first and then record number, or the merge would
 * interleave its runs wrongly.
 */
#include "db/sort_items.h"

#include "db/ndx_page.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarnik {

namespace {

// The first eight key bytes as one big-endian number (zero-padded), so that comparing numbers
// compares bytes; or, in numeric order, the first four as little-endian.
std::uint64_t lead(const SortOrder& o, const std::uint8_t* item) {
    const std::uint8_t* k = item + 4;
    if (o.numeric) return le_u32(k);
    // The key "ABC" becomes 0x4142430000000000. Keys of up to 8 bytes are decided entirely by this
    // number, as all keys of one sort have the same length.
    std::uint64_t v = 0;
    std::size_t n = std::min<std::size_t>(8, o.key_length);
    for (std::size_t i = 0; i < 8; ++i) v = (v << 8) | (i < n ? k[i] : 0);
    return v;
}

// Stands in for an item during the sort, so that small entries move instead of whole items. The
// index leads back to the item and limits one call to what 32 bits can count.
struct SortKey {
    std::uint64_t lead;
    std::uint32_t recno;
    std::uint32_t index;
};

// Carries a failed read or write out of the nested merge loops; sort_merge_runs catches it and
// returns err::WORK_IO, so it does not leave that function.
struct WorkIoError {};

void read_items(platform::File& f, std::uint64_t off, std::uint8_t* buf, std::size_t len) {
    auto st = f.read_at(off, buf, len);
    // A short read counts as a failure too, since the rest of the buffer would hold stale items.
    if (!st.ok() || st.count != len) throw WorkIoError{};
}
void write_items(platform::File& f, std::uint64_t off, const std::uint8_t* buf, std::size_t len) {
    if (len == 0) return;
    if (!f.write_at(off, buf, len).ok()) throw WorkIoError{};
}

}  // namespace

int sort_item_compare(const SortOrder& o, const std::uint8_t* a, const std::uint8_t* b) {
    if (o.numeric) {
        std::uint32_t x = le_u32(a + 4), y = le_u32(b + 4);
        if (x != y) return x < y ? -1 : 1;
    } else if (int c = std::memcmp(a + 4, b + 4, o.key_length)) {
        return c;
    }
    // The record number breaks ties between equal keys, so duplicates come out in record order.
    std::uint32_t ra = le_u32(a), rb = le_u32(b);
    return ra < rb ? -1 : (ra > rb ? 1 : 0);
}

void sort_items(const SortOrder& o, std::uint8_t* items, std::size_t count) {
    const std::size_t S = o.item_size();
    std::vector<SortKey> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = items + i * S;
        keys[i] = {lead(o, p), le_u32(p), static_cast<std::uint32_t>(i)};
    }
    // Longer keys need their remaining bytes compared when the leads are equal; these start at 12,
    // behind the record number and the 8 bytes already compared.
    const bool tail = !o.numeric && o.key_length > 8;
    std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
        if (a.lead != b.lead) return a.lead < b.lead;
        if (tail) {
            int c = std::memcmp(items + a.index * S + 12, items + b.index * S + 12, o.key_length - 8);
            if (c != 0) return c < 0;
        }
        return a.recno < b.recno;
    });
    // The items are gathered in a second buffer, because the comparison and the indexes refer to
    // their old places. A call thus needs room for all items once more, besides the keys.
    std::vector<std::uint8_t> sorted(count * S);
    for (std::size_t i = 0; i < count; ++i)
        std::memcpy(sorted.data() + i * S, items + static_cast<std::size_t>(keys[i].index) * S, S);
    if (count) std::memcpy(items, sorted.data(), count * S);
}

// Each run must be sorted already, and the runs must lie one behind the other, because a merged
// pair is written from the first one's offset over the length of both. Five runs become 3, 2 and
// then 1, which leaves the result in dst_file; with one run or none, sorted is src_file. Both
// files may be overwritten, and on an error sorted is not set.
ErrorCode sort_merge_runs(const SortOrder& o, std::uint8_t* buffer, std::size_t buffer_size, platform::File& src_file,
                          platform::File& dst_file, std::vector<SortRun>& runs, platform::File*& sorted) {
    const std::size_t S = o.item_size();
    const std::size_t R = buffer_size / S;        // items of a copy piece
    // Two thirds take input and one output. With 1000 bytes and 14-byte items, F is 23 and R is
    // 71.
    const std::size_t F = (buffer_size / 3) / S;  // items of each third
    platform::File* src = &src_file;
    platform::File* dst = &dst_file;
    if (R == 0 || F == 0) return err::NO_MEMORY;
    std::uint8_t* in_a = buffer;
    std::uint8_t* in_b = buffer + F * S;
    std::uint8_t* out = buffer + 2 * F * S;
    try {
        while (runs.size() > 1) {
            std::vector<SortRun> merged;
            for (std::size_t i = 0; i < runs.size(); i += 2) {
                if (i + 1 == runs.size()) {
                    // The odd run out goes over as it is.
                    const SortRun& r = runs[i];
                    for (std::uint64_t done = 0; done < r.count;) {
                        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(R, r.count - done));
                        read_items(*src, r.offset + done * S, buffer, n * S);
                        write_items(*dst, r.offset + done * S, buffer, n * S);
                        done += n;
                    }
                    // Its offset holds in the other file as well, so the next pass can pair it
                    // like any other run.
                    merged.push_back(r);
                    continue;
                }
                const SortRun& ra = runs[i];
                const SortRun& rb = runs[i + 1];
                std::uint64_t a_next = 0, b_next = 0;  // items of each run read so far
                std::size_t a_n = 0, a_i = 0, b_n = 0, b_i = 0, out_n = 0;
                std::uint64_t out_off = ra.offset;
                for (;;) {
                    // A third is refilled only once all its items are used; when the run has no
                    // more, a_i stays equal to a_n and a_has below turns false.
                    if (a_i == a_n && a_next < ra.count) {
                        a_n = static_cast<std::size_t>(std::min<std::uint64_t>(F, ra.count - a_next));
                        read_items(*src, ra.offset + a_next * S, in_a, a_n * S);
                        a_next += a_n;
                        a_i = 0;
                    }
                    if (b_i == b_n && b_next < rb.count) {
                        b_n = static_cast<std::size_t>(std::min<std::uint64_t>(F, rb.count - b_next));
                        read_items(*src, rb.offset + b_next * S, in_b, b_n * S);
                        b_next += b_n;
                        b_i = 0;
                    }
                    const bool a_has = a_i < a_n, b_has = b_i < b_n;
                    if (!a_has && !b_has) break;
                    const std::uint8_t* take;
                    // Once one run is used up the other is taken without a comparison, as the
                    // empty side has no valid item.
                    if (!a_has || (b_has && sort_item_compare(o, in_a + a_i * S, in_b + b_i * S) > 0))
                        take = in_b + (b_i++) * S;
                    else take = in_a + (a_i++) * S;
                    std::memcpy(out + out_n * S, take, S);
                    if (++out_n == F) {
                        write_items(*dst, out_off, out, F * S);
                        out_off += F * S;
                        out_n = 0;
                    }
                }
                // Writes what is left of a last, partly filled third; write_items does nothing
                // when that is empty.
                write_items(*dst, out_off, out, out_n * S);
                merged.push_back({ra.count + rb.count, ra.offset});
            }
            runs = std::move(merged);
            // The pass just written is the input of the next, so after the loop src names the file
            // with the result.
            std::swap(src, dst);
        }
    } catch (const WorkIoError&) {
        return err::WORK_IO;
    }
    sorted = src;
    return err::OK;
}

}  // namespace tarnik
