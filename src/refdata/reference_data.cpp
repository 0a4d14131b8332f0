/*
 * Loads, queries, releases and reopens the three call-sign sets, all held in the ReferenceData
 * passed in. Each entry point checks the slot and hands E to the key-set routines and V and W to
 * the text-set ones. reference_load stores the source path in the set before loading, and
 * reference_reopen depends on that path to load it again. The helpers make file stamps, screen
 * titles and cache paths, and tell whether a write would hit a guarded file.
 */
#include "refdata/reference_data.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/paths.h"
#include "refdata/reference_internal.h"
#include "platform/text.h"

namespace tarnik {

using namespace refdata_detail;

// A set's letter defaults to V, so each slot is given its own here, also after reference_reset.
ReferenceData::ReferenceData() {
    sets[REFERENCE_SLOT_V].letter = 'V';
    sets[REFERENCE_SLOT_W].letter = 'W';
    sets[REFERENCE_SLOT_E].letter = 'E';
}

std::uint8_t reference_tag_attr(char digit) {
    // The digit goes into the top three bits: "1" gives 37, "7" gives 229, and any other character
    // gives 197 as "6" does.
    const int d = (digit >= '1' && digit <= '7') ? digit - '0' : 6;
    return static_cast<std::uint8_t>(d * 32 + 5);
}

std::uint32_t dos_stamp_of(std::int64_t epoch_seconds) {
    // The offset is added first, so the UTC breakdown yields Japanese local time.
    const platform::DateTime t =
        platform::utc_from_epoch_micros((epoch_seconds + platform::JST_OFFSET_SECONDS) * 1000000);
    if (t.year < 1980) return 0x00210000u;  // 1980-01-01 00:00:00
    // The year has seven bits, counted from 1980, so 2107 is the highest it can hold.
    const int year = t.year > 2107 ? 2107 : t.year;
    const std::uint32_t date = static_cast<std::uint32_t>(((year - 1980) << 9) | (t.month << 5) | t.day);
    // Seconds are halved to fit five bits, so times within the same two seconds share a stamp.
    // 2000-01-02 03:04:06 gives date 0x2822 and time 0x1883, together 0x28221883.
    const std::uint32_t time = static_cast<std::uint32_t>((t.hour << 11) | (t.minute << 5) | (t.second / 2));
    return (date << 16) | time;
}

std::optional<std::uint32_t> file_dos_stamp(const std::string& path) {
    std::int64_t s = 0;
    if (platform::vfs().modified_time(path, s) != 0) return std::nullopt;
    return dos_stamp_of(s);
}

namespace refdata_detail {

void take_title(ReferenceSet& set, const char* title, std::size_t length) {
    // The first byte is the colour digit and the tag starts at the second. "6ABC" with CR LF gives
    // attribute 197 and "ABC" followed by 19 spaces.
    set.tag_attr = reference_tag_attr(length > 0 ? title[0] : '6');
    std::string tag(22, ' ');
    bool ended = false;
    for (std::size_t i = 0; i < 22; ++i) {
        const unsigned char c = i + 1 < length ? static_cast<unsigned char>(title[i + 1]) : ' ';
        // The first control character, such as the line's CR, blanks the rest of the tag.
        if (c < 0x20 || c == 0x7F) ended = true;
        tag[i] = ended ? ' ' : static_cast<char>(c);
    }
    // A double-byte character cut by the end of the tag is not shown half.
    for (std::size_t i = 0; i < tag.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(tag[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) {
            if (i + 1 == tag.size()) tag[i] = ' ';
            // Steps over the second byte, which could otherwise be taken for a lead byte.
            ++i;
        }
    }
    set.tag = tag + "\a";
}

void tell(const ReferenceData& data, std::string text, int row) {
    // An empty note hook drops the text silently.
    if (data.note) data.note(ReferenceNote{row, std::move(text)});
}

std::string shown_name(const std::string& path) {
    std::string out;
    // Control bytes in a file name would act on the console, so they show as "?"; bytes from 0x80
    // up pass unchanged for Japanese names.
    for (unsigned char c : path) out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    return out;
}

namespace {
// Brings a path to one spelling for comparison: absolute, with "." and ".." worked out in the
// text, and in capitals. Names that differ only in case therefore count as the same file.
std::string same_file_form(const std::string& path) {
    std::filesystem::path p(platform::vfs().resolve(path));
    std::error_code ec;
    std::filesystem::path a = std::filesystem::absolute(p, ec);
    if (ec) a = p;
    std::string s = a.lexically_normal().string();
    for (char& c : s) c = platform::upper(c);
    return s;
}
}  // namespace

// True when target is this set's source, a protected file or another set's source. Empty paths in
// the two lists name no file and are skipped.
bool overwrites_guarded(const std::string& target, const ReferenceSet& set, const ReferenceData& data) {
    const std::string t = same_file_form(target);
    if (t == same_file_form(set.source_path)) return true;
    for (const std::string& p : data.protected_paths)
        if (!p.empty() && t == same_file_form(p)) return true;
    for (const ReferenceSet& other : data.sets)
        if (&other != &set && !other.source_path.empty() && t == same_file_form(other.source_path)) return true;
    return false;
}

// Settles where the cache files go and rewrites the paths in place if they must move. One path
// reported as EPERM moves them all, so a set's caches stay together. False means that no private
// folder could be had.
bool place_caches(const ReferenceSet& set, const ReferenceData& data, std::initializer_list<std::string*> paths) {
    bool trusted = true;
    for (const std::string* p : paths)
        if (platform::own_file_state(platform::vfs().resolve(*p)) == EPERM) trusted = false;
    if (trusted) {
        // What a build of this user's cut short left beside the caches.
        if (paths.size() > 0) platform::clean_stale_work_files(platform::folder_of(**paths.begin()));
        return true;
    }
    std::string own;
    if (data.work_folder.empty() || platform::private_work_folder(data.work_folder, own) != 0) return false;
    // Names of this source's own: the stem and a number taken from the source's full path.
    const std::string whole = same_file_form(set.source_path);
    std::uint32_t h = 2166136261u;
    // Unsigned arithmetic wraps here by design. The same full path gives the same number, so a
    // later load finds its caches again, while sources of the same name in different folders get
    // different names in practice.
    for (unsigned char c : whole) h = (h ^ c) * 16777619u;
    char tag[16];
    std::snprintf(tag, sizeof tag, "-%08X", static_cast<unsigned>(h));
    for (std::string* p : paths) {
        const std::string name = platform::base_name(*p);
        // The number goes before the extension: LIST.IDB becomes LIST, a dash, eight hex digits
        // and .IDB.
        const std::size_t dot = name.find_last_of('.');
        *p = platform::join_path(own,
                                 dot == std::string::npos ? name + tag : name.substr(0, dot) + tag + name.substr(dot));
    }
    platform::clean_stale_work_files(own);
    tell(data, shown_name(platform::folder_of(set.source_path)) +
                   " の作業ファイルは使えないので、自分の作業フォルダに作ります\r\n");
    return true;
}

}  // namespace refdata_detail

ErrorCode reference_load(ReferenceData& data, int slot, std::optional<std::string> path, bool main_memory) {
    if (slot < 0 || slot >= REFERENCE_SLOT_COUNT) return err::CANNOT_OPEN;
    ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
    // The old contents go first, so a load that fails leaves the set not loaded and not still
    // holding the previous source.
    if (slot == REFERENCE_SLOT_E) release_key_set(set);
    else release_text_set(set);
    // Without a path, both the stored path and main_memory stay as they were. A new path is kept
    // even if its load fails, so reference_reopen will try that one.
    if (path) {
        set.source_path = *path;
        set.main_memory = main_memory;
    }
    if (set.source_path.empty()) return err::CANNOT_OPEN;
    return slot == REFERENCE_SLOT_E ? load_key_set(set, data) : load_text_set(set, data);
}

bool reference_lookup(ReferenceData& data, int slot, std::string_view call6, ReferenceHit& hit) {
    if (slot < 0 || slot >= REFERENCE_SLOT_COUNT) return false;
    ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
    if (!set.loaded()) return false;
    const std::optional<CallKey> key = pack_call_key(call6.substr(0, 6));
    if (!key || *key == 0) return false;  // other characters, or no call sign at all
    // Cleared only once a search is certain; the earlier returns leave the caller's hit as it was.
    hit = ReferenceHit{};
    return slot == REFERENCE_SLOT_E ? lookup_key_set(set, data, *key, hit) : lookup_text_set(set, *key, hit);
}

ErrorCode reference_fetch(ReferenceData& data, int slot, std::uint32_t recno, ReferenceHit& hit) {
    if (slot != REFERENCE_SLOT_V && slot != REFERENCE_SLOT_W) return err::CANNOT_OPEN;
    ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
    // Cleared before the read, so the station of an earlier call does not remain in it.
    hit = ReferenceHit{};
    return fetch_text_set(set, recno, hit);
}

void reference_release(ReferenceData& data, bool keep_keys) {
    release_text_set(data.sets[REFERENCE_SLOT_V]);
    release_text_set(data.sets[REFERENCE_SLOT_W]);
    if (!keep_keys) release_key_set(data.sets[REFERENCE_SLOT_E]);
}

void reference_reopen(ReferenceData& data, bool reload_keys) {
    for (int slot : {REFERENCE_SLOT_V, REFERENCE_SLOT_W, REFERENCE_SLOT_E}) {
        ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
        // Loaded sets are passed over, so after a release that kept the keys, E is not read again.
        if (set.loaded() || set.source_path.empty()) continue;
        if (slot == REFERENCE_SLOT_E && !reload_keys) continue;
        // The browser calls this from a destructor, where an escaping exception would end the
        // program. An error code is dropped too; loaded() below tells the outcome.
        try {
            (void)reference_load(data, slot);
        } catch (const FatalError&) {
            // A set that does not load now stays not loaded.
        }
        // Frees whatever a failed load had already opened or filled.
        if (!set.loaded()) {
            if (slot == REFERENCE_SLOT_E) release_key_set(set);
            else release_text_set(set);
        }
    }
}

int reference_key_pages(const ReferenceData& data) {
    const ReferenceSet& e = data.sets[REFERENCE_SLOT_E];
    return e.loaded() ? static_cast<int>(e.pages.page_count()) : 0;
}

void reference_reset(ReferenceData& data) {
    // The sets are released before they are overwritten. The assignment also empties the protected
    // paths, work folder and master_qth and restores the default note hook, so a caller must set
    // its own again.
    reference_release(data, false);
    data = ReferenceData{};
}

}  // namespace tarnik
