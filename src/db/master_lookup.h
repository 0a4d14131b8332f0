// Look-ups on the master file that the code windows and the DX prefix check make, as engine
// functions without the screen: the kind of a code, the prefecture table, `check_code`, the
// search of a code window (first letters or prefecture number), and `look_up_dx_prefix`.
// The screens draw what these return and ask the operator where several entries fit.
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/master_record.h"
#include "db/ndx_file.h"

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik {

// The kind a code's shape gives: 3 DX (first character "5"-"9"), 4 city (fourth character a
// digit, fifth and sixth blanks), 5 county (fifth a digit, sixth a blank), 6 ward (fifth and
// sixth digits), 7 town or village (fifth a digit, sixth "A"-"Z"); 0 for no known shape.
// Only these positions are looked at.
int code_kind(const char code[6]);

// A call sign whose first three, or else first two, characters occur anywhere in the area-1
// prefix list of the settings (the two lines of 64 characters taken as one text).
bool in_area1_prefix_list(std::string_view call, std::string_view list);

// The prefecture table: 47 entries of 7 bytes, the call-area digit and the name in three
// full-width characters (Shift-JIS); the position (01-47) is the first two digits of every
// code of that prefecture.
struct Prefecture {
    int number = 0;    // 1-47
    char area = ' ';   // "0"-"9"
    std::string name;  // 6 bytes of Shift-JIS
};
extern const char PREFECTURE_TABLE[47 * 7 + 1];
// The prefectures of one call area, in table order.
std::vector<Prefecture> prefectures_of_area(char area);

// The master file and its three indexes, as start-up keeps them open.
struct MasterFiles {
    DbfTable& table;
    IndexFile& by_code;          // slot 2 "CODE"
    IndexFile& by_flg_code;      // slot 3 "FLG+CODE"
    IndexFile& by_flg_hed_eria;  // slot 4 "FLG+HED+ERIA"
};

// `check_code`: 2 for a blank code; 0 when the six characters are not in the "CODE" index;
// 1 when they are, the entry then in *found. A record that the index names but the table
// does not have, or whose code differs from the key, is NEEDS_REBUILD, thrown as FatalError.
int check_code(MasterFiles& m, const char code[6], MasterRecord* found = nullptr);

// The code of a chosen master entry as the form takes it: a DX code (first character "5" or
// above) gets "A" and two blanks in its fourth to sixth characters.
std::array<char, 6> chosen_code(const char code[6]);

// ---- moving through the master by one of its indexes ----------------------------------------

enum class MasterOrder {
    Code,        // slot 2 "CODE"
    FlgCode,     // slot 3 "FLG+CODE"
    FlgHedEria,  // slot 4 "FLG+HED+ERIA"
};

// The key of an entry in an order (6, 7 or 4 bytes).
std::string master_key(const MasterRecord& r, MasterOrder order);

// A position in one of the master's indexes and the entry read there. Every entry read is
// checked against the index key (a record the table lacks, or whose key differs, is
// NEEDS_REBUILD thrown as FatalError). Steps in "CODE" and "FLG+CODE" pass over the hidden
// entries (fourth code character above "A"); a step off either end keeps the entry it left.
class MasterCursor {
public:
    MasterCursor(MasterFiles& m, MasterOrder order);

    // The first entry whose key begins with `key`; false when none does.
    bool seek(std::string_view key, MasterRecord& out);
    // The entry of record `recno` whose key is that of `r` (found by its key, then among
    // equal keys by its record number); false when it is not in the index.
    bool seek_entry(const MasterRecord& r, std::uint32_t recno);
    // The next (previous) entry; false at the end (beginning), the position then unchanged.
    bool next(MasterRecord& out);
    bool prev(MasterRecord& out);

    std::uint32_t current_record() const { return recno_; }
    MasterOrder order() const { return order_; }

private:
    bool step(bool forward, MasterRecord& out);
    bool read(std::uint32_t n, MasterRecord& out);

    MasterFiles& m_;
    MasterOrder order_;
    IndexFile& ix_;
    std::string key_;  // key and record number of the entry the cursor stands on
    std::uint32_t recno_ = 0;
};

// ---- code windows ------------------------------------------------------------------------------

enum class CodeWindowMode {
    FirstLetters,  // "FLG+HED+ERIA": kind, typed letters, area
    Prefecture,    // "FLG+CODE": kind and the two-digit prefecture number
    CodeOrder,     // "CODE": every entry in code order from `code`
};

struct CodeWindowQuery {
    char kind = '4';  // FLG digit "3"-"8" of the window
    CodeWindowMode mode = CodeWindowMode::FirstLetters;
    std::array<char, 2> typed{' ', ' '};                     // first letters (Shift-JIS) or the prefecture number
    char area = '1';                                         // call-area digit; not used for DX (kind "3")
    std::array<char, 6> code{' ', ' ', ' ', ' ', ' ', ' '};  // CodeOrder: where the list starts
};

enum class CodeWindowFound {
    Listed,          // entries of the typed letters (and area) listed
    OnlyOtherAreas,  // the letters exist only in other areas: listed without the area condition
    Nothing,         // " 該当データがありません "
};

struct CodeWindowListing {
    CodeWindowFound found = CodeWindowFound::Nothing;
    std::vector<MasterRecord> entries;            // at most `rows`, in index order
    std::uint32_t first_record = 0;               // record number of the first entry listed
    MasterOrder order = MasterOrder::FlgHedEria;  // the index the list was taken from
};

// The window's search: first letters through "FLG+HED+ERIA" (the whole key with the area
// first, then without it; one letter typed and neither found, the letter alone in any
// area), a prefecture through "FLG+CODE" (kind and two-digit number), and
// the list from the entry found as the window shows it: up to `rows` entries, stopping at the
// end of the index or, for first letters, at the first entry whose HED does not begin with the
// typed letters (one letter when the second is a blank) or, while the area condition holds,
// whose ERIA differs. Lower-case letters typed are taken as upper case. Steps through "FLG+CODE"
// pass over the hidden master entries (fourth code character above "A"). In code order the
// list starts at the entry of exactly `code` (Nothing when there is none) and runs to the end
// of the index or of the rows.
CodeWindowListing code_window_list(MasterFiles& m, const CodeWindowQuery& q, std::size_t rows = 14);

// ---- DX prefix check -----------------------------------------------------------------------

// The three characters looked up for a call sign (7 characters) and its portable suffix
// (IGN, 3 characters): the call's first three when the suffix is blank, or is a digit with
// two blanks; otherwise the suffix (a station abroad gives the country's prefix after "/").
std::array<char, 3> dx_prefix_of(const char call[7], const char suffix[3]);

struct DxCandidate {
    std::array<char, 6> code{};  // the entry's own code (a B-Z prefix entry keeps its letter)
    std::array<char, 34> qth{};
    std::array<char, 3> prefix{};  // HED and ERIA
};

struct DxCandidates {
    int matched = 0;                      // prefix characters that found entries (0: none)
    std::vector<DxCandidate> candidates;  // at most DX_CANDIDATES_MAX
};
constexpr std::size_t DX_CANDIDATES_MAX = 21;

// The DX codes of entities no longer current: in the master list the system carries, current
// entities have the codes 500-839 and deleted ones 840-901 (the first three characters).
constexpr int DELETED_DX_FIRST = 840, DELETED_DX_LAST = 901;
bool is_deleted_dx_code(const char code[6]);

// Seeks "3" and the prefix's three characters in "FLG+HED+ERIA", then its first two, then
// its first one, and collects the entries from there while their HED and ERIA begin with the
// matched characters; an entry of the same entity as the candidate before it (same first three
// code characters) replaces it. Where some of those entries carry a prefix that the looked-up
// text itself begins with (blanks ignored), only those are kept: W1AW then gives the United
// States and not every entity whose prefix begins with W. The current entities come before
// the deleted ones; at most DX_CANDIDATES_MAX are kept.
DxCandidates find_dx_candidates(MasterFiles& m, const std::array<char, 3>& prefix);

// What `look_up_dx_prefix` gives the form.
struct DxChoice {
    std::array<char, 6> code{};  // the A code of the entity
    std::array<char, 34> qth{};
};

// Asked when several candidates fit: the index of the one taken, or nullopt with `escaped`
// set for ESC (result 27) or clear for any other key (result 0, nothing taken).
using DxChooser = std::function<std::optional<std::size_t>(const std::vector<DxCandidate>&, bool& escaped)>;

// `look_up_dx_prefix`: 0 found (*choice filled when an entry was taken), 1 the prefix is not
// in the master file, 27 left with ESC. One candidate is taken without asking.
int look_up_dx_prefix(MasterFiles& m, const char call[7], const char suffix[3], DxChoice& choice,
                      const DxChooser& choose = {});

}  // namespace tarnik
