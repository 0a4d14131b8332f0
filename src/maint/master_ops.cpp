/*
 * Changes the master file as a whole and fills missing QTH texts of QSOs from it. The master
 * operations go through two local helpers that commit the table and then hand callbacks to
 * rewrite_table: edit gets one raw record, with the delete mark in byte 0, and returns whether it
 * is kept; arrange gives the output order. Merging, deleting and leaving the maintenance screen
 * rebuild indexes afterwards whatever the rewrite returned. The QTH transfer writes its companion
 * entries first and only then rewrites the QSO table with their offsets.
 */
#include "maint/master_ops.h"

#include "db/le_bytes.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "db/table_nav.h"
#include "maint/qso_ops.h"
#include "maint/table_rewrite.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace tarnik::maint {

namespace {

constexpr unsigned MASTER_INDEXES = 28;  // slots 2, 3 and 4

// Bit n of the mask selects slot n: 28 = 4 + 8 + 16, and 16 is slot 4 alone. Nothing happens when
// no slots were handed in.
void rebuild_master_indexes(MaintFiles& f, unsigned mask = MASTER_INDEXES) {
    if (f.slots) rebuild_standard_indexes(*f.slots, f.index_paths, mask, f.rebuild);
}

// Rewrites the master file record by record through edit (data bytes after the flag).
ErrorCode rewrite_master(MaintFiles& f, const std::function<bool(std::uint8_t* rec)>& edit, const Progress& progress) {
    DbfTable& m = *f.master;
    if (const ErrorCode c = dbf_commit(m); c != err::OK) return c;
    TableRewrite how;
    const std::uint32_t total = m.record_count();
    std::uint32_t n = 0;
    how.edit = [&](std::uint8_t* rec) {
        // The count also advances for records that edit drops, so it is measured against the old
        // record count.
        const bool keep = edit(rec);
        if (progress) progress(++n, total);
        return keep;
    };
    return rewrite_table(m, how);
}

}  // namespace

ErrorCode reset_master_marks(MaintFiles& f, const Progress& progress) {
    const ErrorCode c = rewrite_master(
        f,
        [](std::uint8_t* rec) {
            // The 1 skips the delete mark. The confirmed marks come first and the worked marks two
            // bytes later, hence 3 = 1 + 2.
            const BandMarks b = marks_reset_value(reinterpret_cast<const char*>(rec + 1 + master_ofs::CODE));
            put_le_u16(rec + 1 + master_ofs::MARKS, b.cfm);
            put_le_u16(rec + 3 + master_ofs::MARKS, b.wkd);
            return true;
        },
        progress);
    if (c != err::OK) return c;
    // Told only after success, so a failed rewrite does not restart the count. No index is
    // rebuilt, as no record moves and the marks are in no key.
    if (f.counting_restarts) f.counting_restarts();
    return err::OK;
}

ErrorCode merge_villages(MaintFiles& f, const Progress& progress) {
    const ErrorCode c = rewrite_master(
        f,
        [](std::uint8_t* rec) {
            if (rec[1 + master_ofs::FLG] == '8') rec[1 + master_ofs::FLG] = '7';
            return true;
        },
        progress);
    // The changed flag leads the keys of slots 3 and 4.
    rebuild_master_indexes(f);
    return c;
}

ErrorCode delete_master_entries(MaintFiles& f, MasterDeletion which, const Progress& progress) {
    const ErrorCode c = rewrite_master(
        f,
        [which](std::uint8_t* rec) {
            const std::uint8_t* code = rec + 1 + master_ofs::CODE;
            // Entries marked earlier go as well, whichever kind was chosen.
            if (rec[0] != ' ') return false;  // already marked
            if (which == MasterDeletion::Dx) return code[0] < '5';
            return !(code[5] >= 'A' && code[5] <= 'Z');
        },
        progress);
    rebuild_master_indexes(f);
    return c;
}

namespace {

ErrorCode rewrite_master_ordered(MaintFiles& f, bool drop_deleted, bool sort) {
    DbfTable& m = *f.master;
    if (const ErrorCode c = dbf_commit(m); c != err::OK) return c;
    TableRewrite how;
    if (drop_deleted) how.edit = [](std::uint8_t* rec) { return rec[0] == ' '; };
    if (sort) {
        const std::size_t L = m.header.record_length;
        // The order holds record numbers from 1, so record 3 starts at 2 * L in the buffer; the
        // extra 1 skips its delete mark.
        how.arrange = [L](const std::uint8_t* recs, std::uint32_t n, std::vector<std::uint32_t>& order) {
            order.resize(n);
            for (std::uint32_t i = 0; i < n; ++i) order[i] = i + 1;
            std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
                return std::memcmp(recs + (a - 1) * L + 1 + master_ofs::CODE, recs + (b - 1) * L + 1 + master_ofs::CODE,
                                   6) < 0;
            });
        };
    }
    return rewrite_table(m, how);
}

}  // namespace

ErrorCode sort_master_file(MaintFiles& f) { return rewrite_master_ordered(f, true, true); }

ErrorCode finish_master_maintenance(MaintFiles& f, unsigned flags) {
    if (flags == 0) return err::OK;
    ErrorCode c = err::OK;
    // Additions alone sort but keep marked records; deletions alone drop them but keep the order.
    if (flags & (MASTER_ADDED | MASTER_DELETED))
        c = rewrite_master_ordered(f, (flags & MASTER_DELETED) != 0, (flags & MASTER_ADDED) != 0);
    else c = dbf_commit(*f.master);
    // A key change alone moves no record, so the record numbers in slots 2 and 3 still fit and
    // slot 4 is enough.
    rebuild_master_indexes(f, flags == MASTER_KEY_CHANGED ? 16u : MASTER_INDEXES);
    return c;
}

ErrorCode transfer_qth(MaintFiles& f, TransferResult& out, const Progress& progress) {
    out = TransferResult{};
    DbfTable& t = *f.qso;
    CompanionFile& comp = *f.companion;
    if (const ErrorCode c = commit_qso_files(f); c != err::OK) return c;
    // Record number to new companion offset; the map is sorted, so its first key is the lowest
    // changed record.
    std::map<std::uint32_t, std::uint32_t> new_ofs;
    std::vector<std::uint8_t> data(t.data_length()), mrec(f.master->data_length());
    const std::uint32_t total = t.record_count();
    for (std::uint32_t n = 1; n <= total; ++n) {
        if (progress) progress(n, total);
        if (const ErrorCode c = dbf_read(t, n, data.data()); c != err::OK) return c;
        const char* code = reinterpret_cast<const char*>(data.data() + qso_ofs::CODE);
        // A QSO without a code has nothing to look up.
        if (code[0] == ' ' && code[1] == ' ') continue;
        CompanionEntry e;
        if (const ErrorCode c = companion_read(comp, le_u32(data.data() + qso_ofs::OFS), e); c != err::OK) return c;
        if (!e.get(CompanionText::QTH).empty()) continue;
        const ErrorCode found = table_seek(*f.master, mrec.data(), std::string_view(code, 6), 2, *f.slots);
        if (found == err::INDEX_END) continue;  // not listed
        if (found != err::OK) return found;
        // The old remarks are carried over, since the new entry replaces the whole old one.
        const CompanionEntry ne =
            companion_build(std::string_view(reinterpret_cast<const char*>(mrec.data() + master_ofs::QTH), 34),
                            e.get(CompanionText::RMKS1), e.get(CompanionText::RMKS2));
        if (ne.empty()) continue;
        std::uint32_t o = 0;  // always a new entry at the end: the old one stays readable
        if (const ErrorCode c = companion_rewrite(comp, ne, o); c != err::OK) return c;
        new_ofs[n] = o;
    }
    // With nothing to change the QSO table is not rewritten and the result stays zero.
    if (new_ofs.empty()) return err::OK;
    // Were the table replaced first, a crash could leave it with offsets to entries that never
    // reached the disk.
    if (const ErrorCode c = companion_commit(comp); c != err::OK) return c;
    TableRewrite how;
    std::uint32_t n = 0;
    how.edit = [&](std::uint8_t* rec) {
        // Counts from 1 like the reading loop above. The numbers match because this edit sees the
        // records in file order and drops none.
        if (auto it = new_ofs.find(++n); it != new_ofs.end()) put_le_u32(rec + 1 + qso_ofs::OFS, it->second);
        return true;
    };
    const ErrorCode c = rewrite_table(t, how);
    // Comes before the error check, so the lock is renewed after a failed rewrite too, as long as
    // the table is open.
    if (t.is_open() && f.qso_table_replaced) f.qso_table_replaced();
    if (c != err::OK) return c;
    out.changed = static_cast<std::uint32_t>(new_ofs.size());
    out.first_changed = new_ofs.begin()->first;
    if (f.record_changed) f.record_changed(out.first_changed);
    return err::OK;
}

}  // namespace tarnik::maint
