/*
 * Opens, closes, re-keys and rebuilds the index files held in an IndexSlots that the caller owns.
 * Opening or closing a slot also clears its cached key layout, so a layout does not outlive the
 * file it was read through. Opening and closing answer with error codes, while a missing entry or
 * a failed rebuild ends in raise_fatal.
 */
#include "db/index_slots.h"

#include <cstring>

namespace tarnik {

ErrorCode index_slot_open(IndexSlots& s, int slot, const std::string& path, bool check_standard) {
    if (slot < 0 || slot >= INDEX_SLOT_COUNT) return err::CANNOT_OPEN;
    IndexFile& x = s.slot[slot];
    s.layouts[slot] = {};
    ErrorCode rc = ndx_open(path, x);
    if (rc != err::OK) return rc;
    const StandardIndex& want = STANDARD_INDEXES[slot];
    if (check_standard && (x.header.expression != want.expression || x.key_length() != want.key_length)) {
        ndx_close(x);
        return err::NOT_AN_INDEX;
    }
    return err::OK;
}

ErrorCode index_slots_close(IndexSlots& s) {
    ErrorCode first = err::OK;
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) {
        // The loop goes on past a failed close so that the remaining slots are closed too; the
        // first error is the one returned.
        ErrorCode rc = ndx_close(s.slot[i]);
        if (first == err::OK) first = rc;
        s.layouts[i] = {};
    }
    return first;
}

int index_replace_key(IndexFile& x, std::uint32_t recno, const std::uint8_t* old_key, const std::uint8_t* new_key) {
    const std::size_t K = x.key_length();
    if (std::memcmp(old_key, new_key, K) == 0) return 0;
    const std::string_view old(reinterpret_cast<const char*>(old_key), K);
    // Several records may share a key, so the walk goes on from the entry found until the record
    // number matches, and gives up (r = 0) once the key changes or the entries end.
    std::uint32_t r = ndx_seek(x, old, static_cast<int>(K));
    while (r != 0 && r != recno) {
        r = ndx_next(x);
        if (r != 0 && ndx_current_key(x) != old) r = 0;
    }
    if (r == 0) raise_fatal(err::NEEDS_REBUILD, 0, x.path + ": no entry for the record's old key");
    ndx_delete_current(x);
    ndx_insert(x, new_key, recno);
    return 1;
}

void rebuild_standard_indexes(IndexSlots& s, const StandardIndexPaths& paths, unsigned mask,
                              const IndexRebuildContext& ctx) {
    if (!ctx.starting_up) index_slots_close(s);
    if (ctx.release_reference_data) ctx.release_reference_data();
    ErrorCode failed = err::OK;
    std::string failed_path;
    for (int i = 0; i < INDEX_SLOT_COUNT && failed == err::OK; ++i) {
        if (!(mask & (1u << i))) continue;
        failed_path = paths.index[i];
        if (ctx.starting_up) ndx_close(s.slot[i]);
        IndexBuildOptions o;
        o.temp_dir = index_temp_dir(paths.index[i], ctx.work_dir);
        o.progress = ctx.progress;
        const StandardIndex& si = STANDARD_INDEXES[i];
        failed = build_index(si.on_master ? paths.master_table : paths.qso_table, si.expression, paths.index[i], o);
    }
    // Runs before a failed build is raised, so the reference data is open again on both ways out.
    if (ctx.reopen_reference_data) ctx.reopen_reference_data();
    if (failed != err::OK) raise_fatal(failed, 0, failed_path);  // the index that could not be built
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) {
        if (ctx.starting_up && !(mask & (1u << i))) continue;
        ErrorCode rc = index_slot_open(s, i, paths.index[i]);
        if (rc != err::OK) raise_fatal(rc, 0, paths.index[i]);
    }
}

}  // namespace tarnik
