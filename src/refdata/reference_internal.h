// Shared by the loaders of the reference sets.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "refdata/reference_data.h"

namespace tarnik::refdata_detail {

ErrorCode load_text_set(ReferenceSet& set, const ReferenceData& data);
bool lookup_text_set(ReferenceSet& set, CallKey key, ReferenceHit& hit);
ErrorCode fetch_text_set(ReferenceSet& set, std::uint32_t recno, ReferenceHit& hit);
void release_text_set(ReferenceSet& set);

ErrorCode load_key_set(ReferenceSet& set, const ReferenceData& data);
bool lookup_key_set(ReferenceSet& set, const ReferenceData& data, CallKey key, ReferenceHit& hit);
void release_key_set(ReferenceSet& set);

// The tag of a title line: its first character the colour digit, the next 22 the tag (short
// titles padded with blanks, blank from the first control character on) and a bell.
void take_title(ReferenceSet& set, const char* title, std::size_t length);
// A note of the load for the operator, through data.note.
void tell(const ReferenceData& data, std::string text, int row = 0);
// A name as the console may show it (control bytes as "?").
std::string shown_name(const std::string& path);
// True when `target` names the same file as the source or one of the protected files.
bool overwrites_guarded(const std::string& target, const ReferenceSet& set, const ReferenceData& data);

// Where the caches of a set are kept: beside the source (names given in paths) when every one
// of them is missing or a file of this user's own that no one else may write; otherwise in
// this user's work folder, under names of this source's own, with a notice. False when there
// is no such place.
bool place_caches(const ReferenceSet& set, const ReferenceData& data, std::initializer_list<std::string*> paths);

inline std::uint32_t get_u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint16_t get_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline void put_u32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace tarnik::refdata_detail

namespace tarnik::refdata_detail {
// The station of a converted-table record (record data without the deletion flag).
void hit_from_table_record(const std::uint8_t* data, ReferenceHit& hit);
// Packed E records: scrambling and unscrambling are the same XOR stream.
void scramble_packed_record(std::uint16_t seed_low, std::uint16_t seed_high, std::uint8_t* rec);
}  // namespace tarnik::refdata_detail
