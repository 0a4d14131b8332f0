// The call-sign reference data: up to three sets of stations (name, JCC/JCG code, QTH,
// remark) that fill the entry form when a call sign is typed.
//
//   V (slot 0) and W (slot 1): CR LF text files converted once into a table ".IDB" with the
//     indexes ".ID0" (call-sign key) and ".ID1" (code key), reused while the source's DOS
//     date-and-time stamp is unchanged. Only ".ID0" stays open while the set is loaded.
//   E (slot 2): a large sorted file of fixed records; its keys are held in 4096-key pages in
//     memory (filled from the key cache ".IDX" when that is up to date) and the one matching
//     record is read from the source, which stays open while the set is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/ndx_file.h"
#include "platform/file.h"
#include "refdata/call_key.h"
#include "refdata/key_pages.h"

namespace tarnik {

enum ReferenceSlot : int { REFERENCE_SLOT_V = 0, REFERENCE_SLOT_W = 1, REFERENCE_SLOT_E = 2 };
constexpr int REFERENCE_SLOT_COUNT = 3;

// Stations kept from one V or W source; later station lines are ignored.
constexpr long TEXT_SET_MAX_STATIONS = 32000;
// The most key pages the E set may hold: 2048 pages of 16 KB (32 MB), what an
// expanded-memory manager can give at most.
constexpr std::size_t KEY_PAGE_LIMIT = 2048;

// A note of a load for the operator: a line written where the cursor stands (row 0; the text
// ends in CR LF), or the text of a row of the start-up screen (E's count and memory notes,
// rows 10 and 11).
struct ReferenceNote {
    int row = 0;
    std::string text;
};
// Shows a note on the console (reference_note_screen.cpp): the loaders' default.
void show_reference_note(const ReferenceNote& note);

// One reference set.
struct ReferenceSet {
    char letter = 'V';
    std::string source_path;                     // as named in the option
    std::string table_path, id0_path, id1_path;  // V, W
    std::string cache_path;                      // E
    long count = -1;                             // stations; -1 when not loaded
    std::string tag;                             // 22 characters of the source's title and a bell
    std::uint8_t tag_attr = 6 * 32 + 5;
    bool main_memory = false;  // "-v+": stored the same way
    long odd_calls = 0;        // last load: V/W station lines skipped, E records with other characters

    // V and W while loaded: the call-sign index, and the table's header as read at load (the
    // table's own handle is opened for each record read).
    IndexFile id0;
    DbfHeader table_image;

    // E while loaded.
    platform::File source;
    KeyPages pages;
    bool packed = false;
    std::uint64_t first_offset = 0;
    std::uint32_t record_length = 0;
    std::uint16_t seed_low = 0, seed_high = 0;

    bool loaded() const { return count >= 0; }
};

struct ReferenceData {
    std::array<ReferenceSet, REFERENCE_SLOT_COUNT> sets;
    // Files no conversion may write over (the run's data files).
    std::vector<std::string> protected_paths;
    // The shared work folder; a cache beside its source that cannot be trusted (a link, a
    // file of another user or one others may write) is kept in this user's folder inside it.
    std::string work_folder;
    // The master file's QTH of a code (28 characters), for E hits; empty hook: none.
    std::function<std::optional<std::string>(std::string_view code6)> master_qth;
    std::size_t page_limit = KEY_PAGE_LIMIT;
    // Where the loaders' notes go; the loaders themselves never write to the screen.
    std::function<void(const ReferenceNote&)> note = show_reference_note;

    ReferenceData();
};

// Every function below works on the reference data it is given: the application owns one
// for the run (AppState::reference_data) and hands it to the browser and to each look-up.

// Loads set `slot` from path (nullopt: the path it was loaded from before).
//  5  the source cannot be opened, or the plain E title line is not 25 characters, or a
//     file the load would write is the source itself or a protected file
//  2  a packed E file whose checksum does not match, or whose header does not fit the file
//  engine codes of the conversion of V and W
// E: not enough pages shows "EMSﾒﾓﾘが足りません" and ends with FatalError 28; an unsorted
// source (or one holding a call sign twice) deletes the key cache and ends with FatalError
// 29, a short cache write with 22.
ErrorCode reference_load(ReferenceData& data, int slot, std::optional<std::string> path = std::nullopt,
                         bool main_memory = false);

// Looks the first six characters of a call sign up in one loaded set.
bool reference_lookup(ReferenceData& data, int slot, std::string_view call6, ReferenceHit& hit);

// Station record `recno` of the converted table of V or W (record 1 is the marker).
ErrorCode reference_fetch(ReferenceData& data, int slot, std::uint32_t recno, ReferenceHit& hit);

// V and W: the index closed and the set marked not loaded (paths kept). Unless keep_keys,
// also E: its source closed and its pages freed.
void reference_release(ReferenceData& data, bool keep_keys);
// V and W loaded again from their stored paths (a set never loaded, or one that does not load
// now, stays not loaded; nothing is shown). With reload_keys, E too when it is not loaded but
// was before.
void reference_reopen(ReferenceData& data, bool reload_keys = false);

// Pages held by E (0 when not loaded).
int reference_key_pages(const ReferenceData& data);

// Every set released and everything forgotten (tests).
void reference_reset(ReferenceData& data);

// The attribute of a title's colour digit "1"-"7" (any other counts as "6").
std::uint8_t reference_tag_attr(char digit);
// The DOS date-and-time stamp (time word low, date word high) of a time in seconds since
// 1970 UTC, taken as Japan Standard Time; before 1980 gives 1980-01-01 00:00.
std::uint32_t dos_stamp_of(std::int64_t epoch_seconds);
// The stamp of a file, or nullopt when it cannot be had.
std::optional<std::uint32_t> file_dos_stamp(const std::string& path);

}  // namespace tarnik
