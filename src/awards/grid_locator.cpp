/*
 * Counts worked and confirmed locators by walking an index of the QSO table ordered by its locator
 * field. That index lives in a slot borrowed from a master index: open() closes the master index
 * and opens or builds the locator index, the walks then use it, and close() or the destructor puts
 * the master index back. Each walk compares the index entry with the record it points to and
 * reports OutOfStep when they differ. The rest turns a geographic position into a six-character
 * locator.
 */
#include "awards/grid_locator.h"

#include <cstring>
#include <vector>

#include "db/index_build.h"
#include "db/index_key.h"
#include "db/qso_record.h"
#include "platform/text.h"

namespace tarnik {

// ---- the locator index ------------------------------------------------------------------------

bool locator_index_agrees(IndexFile& x, DbfTable& qso) {
    if (!x.is_open() || x.header.expression != LOCATOR_KEY || x.key_length() != 6) return false;
    const std::uint32_t records = qso.record_count();
    // The locators of all records are held in memory, six bytes each, so that the tree walk below
    // needs no table reads. Record numbers start at 1: record 3 lies at offset 12.
    std::vector<char> keys(static_cast<std::size_t>(records) * 6);
    std::vector<std::uint8_t> data(qso.data_length());
    for (std::uint32_t r = 1; r <= records; ++r) {
        if (dbf_read(qso, r, data.data()) != err::OK) return false;
        std::memcpy(keys.data() + static_cast<std::size_t>(r - 1) * 6, data.data() + qso_ofs::GL, 6);
    }
    std::vector<bool> seen(records + 1u, false);
    try {
        for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) {
            // The range test must come first, since r indexes both arrays. Refusing a record met
            // twice also ends the walk of a damaged tree that runs in a circle.
            if (r > records || seen[r]) return false;
            seen[r] = true;
            if (std::string_view(keys.data() + static_cast<std::size_t>(r - 1) * 6, 6) != ndx_current_key(x))
                return false;
        }
    } catch (const FatalError&) {
        return false;  // a damaged tree is built again as well
    }
    // The walk proves only that the entries present are right; a record the index lacks shows up
    // here.
    for (std::uint32_t r = 1; r <= records; ++r)
        if (!seen[r]) return false;
    return true;
}

LocatorIndex::LocatorIndex(AwardsFiles& f, const AwardsSettings& s) : f_(f), s_(s) {
    path_ = s.settings_folder;
    if (!path_.empty() && path_.back() != '/') path_ += '/';
    path_ += LOCATOR_INDEX_NAME;
}

LocatorIndex::~LocatorIndex() {
    // close() can throw when the master index does not reopen, and an exception leaving a
    // destructor would end the program.
    if (!borrowed_) return;
    try {
        close();
    } catch (...) {
        // Only on the way out of a fatal error: its recovery reopens every file.
    }
}

IndexFile& LocatorIndex::index() { return f_.slots->slot.at(static_cast<std::size_t>(f_.borrowed_slot)); }

LocatorIndex::Open LocatorIndex::open(const std::function<void()>& shown_building) {
    // Done once per borrowing, so open() may be called again. The flag stays set even if opening
    // or building fails, and close() still restores the master index.
    if (!borrowed_) {
        ndx_close(index());
        f_.slots->layouts.at(static_cast<std::size_t>(f_.borrowed_slot)) = {};
        borrowed_ = true;
    }
    if (index_slot_open(*f_.slots, f_.borrowed_slot, path_, false) == err::OK &&
        locator_index_agrees(index(), *f_.qso)) {
        // The check above has walked to the end of the index, so it is set back to the first
        // entry.
        ndx_first(index());
        return Open::Opened;
    }
    ndx_close(index());
    return build(shown_building);
}

// For use after open(): the slot is not marked as borrowed here, and close() restores the master
// index only when it is.
LocatorIndex::Open LocatorIndex::rebuild(const std::function<void()>& shown_building) {
    ndx_close(index());
    return build(shown_building);
}

// Both callers close the slot first, because the file at path_ is written anew and then opened in
// that slot.
LocatorIndex::Open LocatorIndex::build(const std::function<void()>& shown_building) {
    if (shown_building) shown_building();
    // The build reads the table from its file: its header must be up to date there.
    if (s_.commit_qso_files) s_.commit_qso_files();
    else if (const ErrorCode rc = dbf_commit(*f_.qso); rc != err::OK) raise_fatal(rc, 0, f_.qso->path);
    IndexBuildOptions o;
    o.temp_dir = index_temp_dir(path_, s_.work_folder);
    if (build_index(f_.qso_table_path, LOCATOR_KEY, path_, o) != err::OK) return Open::BuildFailed;
    if (index_slot_open(*f_.slots, f_.borrowed_slot, path_, false) != err::OK) return Open::OpenFailed;
    return Open::Built;
}

void LocatorIndex::close() {
    if (!borrowed_) return;
    ndx_close(index());
    // Cleared before the reopening, so that a failure thrown below does not make the destructor
    // try again.
    borrowed_ = false;
    if (const ErrorCode rc = index_slot_open(*f_.slots, f_.borrowed_slot, f_.master_flg_hed_eria_path); rc != err::OK)
        raise_fatal(rc, 0, f_.master_flg_hed_eria_path);
}

// ---- counts -------------------------------------------------------------------------------------

namespace {

bool blank6(std::string_view key) { return key.substr(0, 6) == "      "; }

// Reads the QSO of the current entry; false when it is out of step with the key.
bool read_entry(IndexFile& gl, DbfTable& qso, std::uint32_t r, QsoRecord& q) {
    std::uint8_t data[QSO_DATA_LENGTH];
    if (dbf_read(qso, r, data) != err::OK) return false;
    qso_unpack(data, q);
    return std::string_view(q.gl.data(), 6) == ndx_current_key(gl).substr(0, 6);
}

// NO_BAND and a blank mode let every band and mode through. An N or P in the first QSL position
// excludes the QSO whatever the filter.
bool counted(const QsoRecord& q, const LocatorFilter& f) {
    if (q.qsl[0] == 'N' || q.qsl[0] == 'P') return false;
    if (f.band != NO_BAND && band_of_frequency(freq_text(q.freq.data(), 4)) != f.band) return false;
    if (f.mode.substr(0, 3) != "   " && std::string_view(q.mode.data(), 3) != std::string_view(f.mode).substr(0, 3))
        return false;
    return true;
}

}  // namespace

// Walks backwards and treats neighbours with the same first k characters as one locator. With k =
// 4, PM95VQ unconfirmed, PM95UP confirmed and PM85AA unconfirmed give wkd 1, then cfm 1, then wkd
// 2. When stopped or out of step, the counts reached so far are returned with the result.
LocatorCounts count_locators(IndexFile& gl, DbfTable& qso, int k, const LocatorFilter& filter,
                             const std::function<bool()>& stop,
                             const std::function<void(const LocatorCounts&)>& progress) {
    LocatorCounts c;
    std::string previous(6, ' ');
    bool confirmed = true;
    QsoRecord q;
    const auto K = static_cast<std::size_t>(k);
    for (std::uint32_t r = ndx_last(gl); r != 0; r = ndx_prev(gl)) {
        if (stop && stop()) {
            c.result = LocatorWalk::Stopped;
            return c;
        }
        const std::string key(ndx_current_key(gl).substr(0, 6));
        // Blanks sort before letters and digits, so going backwards the first blank key means that
        // no locators are left.
        if (blank6(key)) break;
        if (!read_entry(gl, qso, r, q)) {
            c.result = LocatorWalk::OutOfStep;
            return c;
        }
        if (!counted(q, filter)) continue;
        // With six characters asked for, a locator known only to four, such as "PM95  ", is not
        // counted at all.
        const bool partial = k == 6 && (key[4] == ' ' || key[5] == ' ');
        if (key.compare(0, K, previous, 0, K) != 0) {
            confirmed = false;
            if (partial) continue;
            ++c.wkd;
            if (q.qsl[2] != ' ') {
                ++c.cfm;
                confirmed = true;
            }
            if (progress) progress(c);
            previous = key;
        } else {
            if (partial) continue;
            if (!confirmed && q.qsl[2] != ' ') {
                ++c.cfm;
                confirmed = true;
                if (progress) progress(c);  // a later QSO confirms the square: the shown figures follow
            }
        }
    }
    return c;
}

LocatorWalk collect_squares(IndexFile& gl, DbfTable& qso, const LocatorFilter& filter, WorkedSquares& out,
                            const std::function<bool()>& stop) {
    out.clear();
    QsoRecord q;
    for (std::uint32_t r = ndx_first(gl); r != 0; r = ndx_next(gl)) {
        if (stop && stop()) return LocatorWalk::Stopped;
        const std::string_view key = ndx_current_key(gl);
        if (blank6(key)) continue;
        if (!read_entry(gl, qso, r, q)) return LocatorWalk::OutOfStep;
        if (!counted(q, filter)) continue;
        std::string sq(key.substr(0, 4));
        // Capitals and small letters sort apart in the index, so "pm95" and "PM95" need not be
        // neighbours; the map brings them together.
        for (char& ch : sq) ch = platform::upper(ch);
        // Only well-formed squares: two field letters A-R, two digits.
        if (sq[0] < 'A' || sq[0] > 'R' || sq[1] < 'A' || sq[1] > 'R' || sq[2] < '0' || sq[2] > '9' || sq[3] < '0' ||
            sq[3] > '9')
            continue;
        // try_emplace leaves an existing entry as it is, so an unconfirmed QSO never takes a
        // square back from Confirmed to Worked.
        SquareState& s = out.try_emplace(sq, SquareState::Worked).first->second;
        if (q.qsl[2] != ' ') s = SquareState::Confirmed;
    }
    return LocatorWalk::Done;
}

LocatorCounts square_counts(const WorkedSquares& squares) {
    LocatorCounts c;
    c.wkd = static_cast<std::uint32_t>(squares.size());
    for (const auto& [square, state] : squares)
        if (state == SquareState::Confirmed) ++c.cfm;
    return c;
}

// ---- position -----------------------------------------------------------------------------------

bool position_in_range(const Position& p) {
    if (p.lon_min >= 60 || p.lon_sec >= 60 || p.lat_min >= 60 || p.lat_sec >= 60) return false;
    // Exactly 180 degrees passes, one second more does not; the same holds for 90 degrees of
    // latitude below.
    if (p.lon_deg > 180 || (p.lon_deg == 180 && (p.lon_min != 0 || p.lon_sec != 0))) return false;
    if (p.lat_deg > 90 || (p.lat_deg == 90 && (p.lat_min != 0 || p.lat_sec != 0))) return false;
    return true;
}

std::optional<std::string> locator_of_position(const Position& p) {
    if (!position_in_range(p)) return std::nullopt;
    // Units are 1/100000 degree. Adding 180 degrees and dividing by 20 makes one field of 20
    // degrees exactly 100000. For 139°45'00" east, 13975027 becomes 31975027, then 1598751: field
    // 15 is P, digit 9, and 8751 * 24 / 10000 = 21 is V.
    std::uint32_t x = p.lon_min * 100000u / 60u;
    x += p.lon_deg * 100000u;
    // The extra second makes up for the fractions cut by integer division. At 0°05'00", the edge
    // of a subsquare, 8333 alone would end as 416 * 24 / 10000 = 0 (A); with 27 added it is 418
    // and gives 1 (B).
    x += (p.lon_sec + 1u) * 100000u / 3600u;
    x += 18000000u;
    x /= 20u;
    // Latitude works alike with fields of 10 degrees: 35°40'00" north gives 1256669, hence M, 5
    // and Q, and with the longitude above PM95VQ.
    std::uint32_t y = p.lat_min * 100000u / 60u;
    y += p.lat_deg * 100000u;
    y += (p.lat_sec + 1u) * 100000u / 3600u;
    y += 9000000u;
    y /= 10u;
    std::string s(6, ' ');
    s[0] = static_cast<char>('A' + x / 100000u);
    s[1] = static_cast<char>('A' + y / 100000u);
    s[2] = static_cast<char>('0' + (x / 10000u) % 10u);
    s[3] = static_cast<char>('0' + (y / 10000u) % 10u);
    s[4] = static_cast<char>('A' + (x % 10000u) * 24u / 10000u);
    s[5] = static_cast<char>('A' + (y % 10000u) * 24u / 10000u);
    return s;
}

// Writes Shift-JIS double-byte characters: 0x82 0x4F is the full-width 0 and 0x82 0x60 the
// full-width A. Whatever is not a digit is taken as a capital letter, so the input must hold only
// digits and A-Z.
std::string full_width_locator(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += static_cast<char>(0x82);
        if (c >= '0' && c <= '9') out += static_cast<char>(0x4F + (c - '0'));
        else out += static_cast<char>(0x60 + (c - 'A'));
    }
    return out;
}

}  // namespace tarnik
