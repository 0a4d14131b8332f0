// The master file that comes with the system: the JCC, JCG, ward and DXCC codes of
// data/master/master-codes.tsv, compiled into the program, written as a master file
// (TARNIK.MST) with its three indexes (DX2 "CODE", DX3 "FLG+CODE", DX4 "FLG+HED+ERIA").
//
// The data file is UTF-8 text with one header line and seven tab-separated columns:
//   code  flg  hed  eria  name  adif_dxcc  prefixes
// Blanks are part of the data. Names and the kana of hed become Shift-JIS (CP932) here.
//
// Descriptors of the master file written here (data offsets, after the deletion flag):
//   OFFSET  SIZE  NAME   DESCRIPTION
//   0       6     CODE   award code, blank-padded
//   6       34    QTH    name, Shift-JIS, blank-padded
//   40      1     FLG    kind: "3" DX, "4" city, "5" county, "6" ward
//   41      2     HED    first two kana of the reading; DX: first two prefix characters
//   43      1     ERIA   call-area digit; DX: third prefix character or a blank
//   44      4     MARKS  band marks, Cfm word then Wkd word (binary, little-endian)
//   48      6     DXCC   DX entries: the ADIF DXCC entity number, left-aligned, blank-padded;
//                        other entries: blanks
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/master_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

namespace err {
// The master data compiled into the program (or given in their place) do not parse.
constexpr ErrorCode BAD_SEED_DATA = 60;
}  // namespace err

// One code of the data, its texts already in the byte form of the master record.
struct MasterSeedEntry {
    std::array<char, 6> code{};  // blank-padded
    std::array<char, 34> qth{};  // Shift-JIS, blank-padded
    char flg = ' ';
    std::array<char, 2> hed{};  // Shift-JIS (half-width kana are one byte each)
    char eria = ' ';
    std::array<char, 6> dxcc{};  // ADIF entity number for DX entries, else blanks
};

// The data file compiled into the program (UTF-8).
std::string_view embedded_master_tsv();

// Parses the data file. Entries come back in code order (bytewise on the six code bytes).
// Refused, with the line number and the reason in `error`: a header other than the seven
// columns, a line without exactly seven columns, a code that is not 4-6 digits or a DX code
// (3 digits, a letter, two blanks), a kind other than "3"-"8", a DX kind on a domestic code
// or the reverse, a hed or eria of the wrong width, a name that is empty, has control
// characters, has no Shift-JIS form or is longer than 34 bytes in it, an entity number that is
// not 1-6 digits on a DX line or present on another, and a code that appears twice.
bool parse_master_tsv(std::string_view tsv, std::vector<MasterSeedEntry>& out, std::string& error);

// The 54 data bytes of an entry's record: marks start at marks_reset_value of its code.
MasterRecord seed_record(const MasterSeedEntry& e);

// Where the master file and its three indexes go. `work_folder` holds the sort's temporary
// files during the index build (empty: the folder of the master file).
struct SeedMasterPaths {
    std::string master;
    std::array<std::string, 3> indexes;  // DX2 "CODE", DX3 "FLG+CODE", DX4 "FLG+HED+ERIA"
    std::string work_folder;
};

// The master path with its extension made .MST, and the index names beside it (.DX2-.DX4),
// as the data file names derive from one stem.
SeedMasterPaths seed_master_paths(const std::string& master_path);

// Progress of the creation: a stage text (ASCII) and records done out of total.
using SeedProgress = std::function<void(const char* stage, std::uint32_t done, std::uint32_t total)>;

// Writes the master file and builds its three indexes. The table is written under a work name
// beside the master and renamed into place when complete; index files of that name are
// removed before, so a failure at any step never leaves a master with indexes that do not
// belong to it (a missing index is rebuilt at the next start-up). An existing master file is
// replaced: asking the operator first is the caller's business.
// Codes: those of the table and index engine (5, 21, 22, 23, 25, 26 ...), and
// BAD_SEED_DATA when the compiled-in data do not parse (which the tests rule out).
ErrorCode create_seed_master(const SeedMasterPaths& paths, const SeedProgress& progress = {});
ErrorCode create_seed_master(const std::string& master_path, const SeedProgress& progress = {});
// The same from a given data text (tests, or an operator's own edited copy of the data).
ErrorCode create_master_from_tsv(std::string_view tsv, const SeedMasterPaths& paths, const SeedProgress& progress,
                                 std::string& error);

}  // namespace tarnik
