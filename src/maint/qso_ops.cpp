/*
 * Keeps the QSO table, its companion text file and its two indexes in step while records are
 * removed, reordered or added in bulk. A pack or sort commits first, changes the table, reports
 * through the callbacks that record numbers moved, and then rebuilds the indexes. A join appends
 * records one by one, updates the indexes as it goes and commits once at the end. MaintFiles
 * carries the shared open files, and its qso member must be set for everything but the plain
 * commit.
 */
#include "maint/qso_ops.h"

#include "db/extension_table.h"
#include "db/le_bytes.h"
#include "db/free_space.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "maint/maint_replace_file.h"
#include "maint/table_rewrite.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <string>

namespace tarnik::maint {

// Each open file gets its commit even when an earlier one failed, and the first code is the one
// kept. Files that are absent or not open are passed over.
ErrorCode commit_qso_files(MaintFiles& f) {
    // The texts before the records that point at them.
    ErrorCode first = err::OK;
    if (f.companion && f.companion->is_open())
        if (const ErrorCode c = companion_commit(*f.companion); c != err::OK && first == err::OK) first = c;
    if (f.qso && f.qso->is_open())
        if (const ErrorCode c = dbf_commit(*f.qso); c != err::OK && first == err::OK) first = c;
    if (f.slots)
        for (int s : {0, 1})
            if (f.slots->slot[s].is_open()) ndx_commit(f.slots->slot[s]);
    return first;
}

namespace {

// Index entries hold record numbers, so once records have moved the indexes are built anew instead
// of being patched.
void rebuild_qso_indexes(MaintFiles& f) {
    if (f.slots) rebuild_standard_indexes(*f.slots, f.index_paths, 3, f.rebuild);
}

}  // namespace

ErrorCode pack_deleted_qsos(MaintFiles& f, void* work, std::size_t work_size, std::vector<std::uint32_t> marked) {
    DbfTable& t = *f.qso;
    const std::uint32_t count = t.record_count();
    std::sort(marked.begin(), marked.end());
    marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
    // Numbers outside 1..count are dropped. With 200 records, {9, 4, 4, 300} becomes {4, 9}.
    std::erase_if(marked, [count](std::uint32_t n) { return n < 1 || n > count; });
    std::uint32_t first = marked.empty() ? 0 : marked.front();
    std::uint8_t flag = 0;
    // Looks for a flagged record below the lowest mark, since only that can lower first. With a
    // lowest mark of 4, records 1 to 3 are read; a flag on 2 sets first to 2 and ends the loop.
    for (std::uint32_t n = 1; n <= count && (first == 0 || n < first); ++n) {
        if (const ErrorCode c = dbf_read_block(t, n, &flag, 1); c != err::OK) return c;
        if (flag != ' ') first = n;
    }
    if (first == 0) return err::OK;
    if (const ErrorCode c = commit_qso_files(f); c != err::OK) return c;
    if (const ErrorCode c = dbf_pack(t, work, work_size, marked); c != err::OK) return c;
    // Must come after the pack, when the table has its new count, and before the commit that
    // stores it.
    companion_take_count(*f.companion, t);
    if (const ErrorCode c = commit_qso_files(f); c != err::OK) return c;
    // The pack is in place: the numbers have changed whatever follows.
    if (f.records_renumbered) f.records_renumbered(first);
    // The extension rows of the QSOs packed away go too; rows left by a failure here are
    // harmless (their key matches no QSO) and the next pack drops them.
    extension_drop_orphans(extension_path_of(t.path), t);
    rebuild_qso_indexes(f);
    return err::OK;
}

// order[i] receives the 1-based number of the record that belongs in place i. The records
// themselves are not moved.
void date_time_order(const std::uint8_t* records, std::uint32_t count, std::size_t L,
                     std::vector<std::uint32_t>& order) {
    constexpr std::size_t KEY = 1 + qso_ofs::DATE;  // DATE then TIME, 5 bytes
    order.resize(count);
    // 40 key bits and 24 position bits fill a 64-bit number exactly; larger tables take the
    // comparison sort below.
    if (count < (1u << 24)) {
        // The five key bytes above a 24-bit position: one ascending order of these numbers is
        // the stable order by key. A radix sort on the key bytes, least significant first.
        std::vector<std::uint64_t> a(count), b(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* k = records + static_cast<std::size_t>(i) * L + KEY;
            std::uint64_t v = 0;
            // The first key byte ends up highest, so comparing the numbers gives the same order as
            // memcmp on the bytes.
            for (int j = 0; j < 5; ++j) v = (v << 8) | k[j];
            a[i] = (v << 24) | i;
        }
        // Starts above the position bits: positions are already ascending and each pass is stable,
        // so equal keys keep record order.
        for (int shift = 24; shift < 64; shift += 8) {
            std::array<std::uint32_t, 257> at{};
            // Counts go one slot up, so that the running sum turns at[v] into the first place for
            // byte value v. For the bytes 2, 0, 2 the sums give place 0 to value 0 and place 1 to
            // value 2.
            for (std::uint64_t v : a) ++at[((v >> shift) & 0xFF) + 1];
            if (std::count(at.begin() + 1, at.end(), count) == 1) continue;  // one value only: nothing moves
            for (int v = 0; v < 256; ++v) at[v + 1] += at[v];
            for (std::uint64_t v : a) b[at[(v >> shift) & 0xFF]++] = v;
            a.swap(b);
        }
        for (std::uint32_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(a[i] & 0xFFFFFF) + 1;
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) order[i] = i + 1;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        return std::memcmp(records + (x - 1) * L + KEY, records + (y - 1) * L + KEY, 5) < 0;
    });
}

// Multiplies before dividing to keep the fraction: 100000 bytes give 108192 x 14 / 10 = 151468.
std::uint64_t sort_space_needed(std::uint64_t table_bytes) { return (table_bytes + 8192) * 14 / 10; }

ErrorCode sort_qsos_by_date_time(MaintFiles& f) {
    DbfTable& t = *f.qso;
    // rewrite_table closes the old handle without storing its header, so pending changes have to
    // be on disk before it runs.
    if (const ErrorCode c = commit_qso_files(f); c != err::OK) return c;
    if (!disk_has_room(folder_of(t.path), sort_space_needed(t.header.end_offset() + 1))) return err::NO_WORK_SPACE;
    TableRewrite how;
    const std::size_t L = t.header.record_length;
    how.arrange = [L](const std::uint8_t* recs, std::uint32_t n, std::vector<std::uint32_t>& order) {
        date_time_order(recs, n, L, order);
    };
    const ErrorCode c = rewrite_table(t, how);
    // The rewrite may have closed and reopened the table even when it returns a failure, so this
    // is told before the code is checked.
    if (t.is_open() && f.qso_table_replaced) f.qso_table_replaced();
    if (c != err::OK) return c;
    if (f.records_renumbered) f.records_renumbered(1);
    rebuild_qso_indexes(f);
    return err::OK;
}

bool is_duplicate_qso(MaintFiles& f, const std::uint8_t* data) {
    IndexFile& x = f.slots->slot[0];
    const std::string key(reinterpret_cast<const char*>(data + qso_ofs::CALLS), 6);
    std::array<std::uint8_t, QSO_DATA_LENGTH> other{};
    for (std::uint32_t r = ndx_seek(x, key, 6); r != 0; r = ndx_next(x)) {
        // Equal keys lie next to each other in the index, so the first different one ends the
        // search.
        if (ndx_current_key(x).substr(0, 6) != key) return false;
        if (dbf_read(*f.qso, r, other.data()) != err::OK) return false;
        // The index key covers six bytes; the seventh is compared here, together with the date and
        // time.
        if (std::memcmp(other.data(), data, 7) == 0 &&
            std::memcmp(other.data() + qso_ofs::DATE, data + qso_ofs::DATE, 5) == 0)
            return true;
    }
    return false;
}

JoinResult join_qsos(MaintFiles& f, DbfTable& src, CompanionFile& src_comp, const JoinRequest& r) {
    JoinResult out;
    std::set<std::string> joined_keys;  // of the QSOs appended, for the source's extension rows
    std::array<std::uint8_t, QSO_DATA_LENGTH> data{};
    std::uint32_t k = 0;
    for (std::uint32_t n = r.first; n <= r.last; ++n) {
        if (r.interrupted && r.interrupted()) {
            out.interrupted = true;
            break;
        }
        if (r.progress) r.progress(++k);
        if (dbf_read(src, n, data.data()) != err::OK) break;
        // Appended QSOs enter the index at once, so a repeat within the source range is caught as
        // well.
        if (r.check_duplicates && is_duplicate_qso(f, data.data())) {
            ++out.skipped;
            continue;
        }
        QsoRecord rec;
        qso_unpack(data.data(), rec);
        CompanionEntry e;
        if (const ErrorCode c = companion_read(src_comp, rec.ofs, e); c != err::OK) {
            out.failure = c;
            break;
        }
        // The offset read from the source points into the source's companion file and means
        // nothing in the target's.
        rec.ofs = 0;
        if (const ErrorCode c = qso_append_contact(*f.qso, *f.companion, rec, e); c != err::OK) {
            out.failure = c;
            break;
        }
        // The appended record is the last one, so the count is its number.
        const std::uint32_t recno = f.qso->record_count();
        const auto packed = qso_pack(rec);
        joined_keys.insert(extension_key_of_data(packed.data()));
        ndx_insert(f.slots->slot[0], packed.data() + qso_ofs::CALLS, recno);
        ndx_insert(f.slots->slot[1], packed.data() + qso_ofs::CODE, recno);
        ++out.appended;
    }
    // The source's extension rows of the QSOs taken, durable before the QSOs are: a failure
    // leaves at worst rows whose QSO is not there, which are harmless.
    if (const ErrorCode c =
            extension_copy_rows(extension_path_of(src.path), extension_path_of(f.qso->path), joined_keys);
        c != err::OK && out.failure == err::OK)
        out.failure = c;
    // Also reached after an interruption or failure, so the QSOs appended until then are stored. A
    // failure from the loop takes precedence over one from here.
    if (const ErrorCode c = commit_qso_files(f); c != err::OK && out.failure == err::OK) out.failure = c;
    return out;
}

}  // namespace tarnik::maint
