// The five standard indexes, open for the whole run in fixed slots (a slot number is also
// called an order; order 10 is the table's natural record order):
//   SLOT  FILE        TABLE        KEY EXPRESSION   K
//   0     TARNIK.DX0  QSO table    "CALLS"          6
//   1     TARNIK.DX1  QSO table    "CODE"           6
//   2     TARNIK.DX2  master file  "CODE"           6
//   3     TARNIK.DX3  master file  "FLG+CODE"       7
//   4     TARNIK.DX4  master file  "FLG+HED+ERIA"   4
// Slot 4 also carries temporary indexes while a few screens run (GLTEMP.NDX, LOGTMP.ND$).
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/index_build.h"
#include "db/index_key.h"
#include "db/ndx_file.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace tarnik {

constexpr int INDEX_SLOT_COUNT = 5;
constexpr int ORDER_NATURAL = 10;

struct StandardIndex {
    const char* expression;
    std::size_t key_length;
    bool on_master;  // the master file, else the QSO table
};
inline constexpr std::array<StandardIndex, INDEX_SLOT_COUNT> STANDARD_INDEXES = {{
    {"CALLS", 6, false},
    {"CODE", 6, false},
    {"CODE", 6, true},
    {"FLG+CODE", 7, true},
    {"FLG+HED+ERIA", 4, true},
}};

struct IndexSlots {
    std::array<IndexFile, INDEX_SLOT_COUNT> slot;
    // Set by default: table_skip in orders 2 and 3 passes over master entries whose code has a
    // character above "A" in its fourth position. The master maintenance screen clears it.
    bool hide_master_entries = true;

    // The key fields of each slot's expression in the table last read through it.
    struct KeyLayout {
        const DbfTable* table = nullptr;
        std::uint16_t header_length = 0;
        std::string expression;
        IndexKey key;
    };
    std::array<KeyLayout, INDEX_SLOT_COUNT> layouts;
};

// Opens path into a slot. Besides the codes of ndx_open, 3 when a standard slot's file does
// not carry that slot's key expression and key length (start-up then rebuilds it).
ErrorCode index_slot_open(IndexSlots& s, int slot, const std::string& path, bool check_standard = true);
// Closes every open slot.
ErrorCode index_slots_close(IndexSlots& s);

// Replaces the key of record recno: nothing when old and new keys are equal (result 0);
// otherwise the entry with the old key and that record number is deleted and the new key
// inserted with the same record number (result 1). No such entry: FatalError 15.
int index_replace_key(IndexFile& x, std::uint32_t recno, const std::uint8_t* old_key, const std::uint8_t* new_key);

// The files of the standard indexes and their tables.
struct StandardIndexPaths {
    std::string qso_table;
    std::string master_table;
    std::array<std::string, INDEX_SLOT_COUNT> index;
};

struct IndexRebuildContext {
    std::string work_dir;  // folder of the build's work files; empty: the index's folder
    bool starting_up = false;
    IndexBuildProgress* progress = nullptr;
    // The reference-data indexes give their memory and handles back during the sort.
    std::function<void()> release_reference_data;
    std::function<void()> reopen_reference_data;
};

// Rebuilds the standard indexes whose bits are set (bit i: slot i), in slot order. Outside
// start-up every slot is closed first and all five are opened again after; during start-up
// only the rebuilt ones are opened. Any error is thrown as FatalError.
void rebuild_standard_indexes(IndexSlots& s, const StandardIndexPaths& paths, unsigned mask,
                              const IndexRebuildContext& ctx = {});

}  // namespace tarnik
