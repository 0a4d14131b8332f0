/*
 * Finds and lists master entries through the indexes: the exact code check, the lists of the code
 * windows and the DX prefix search run on MasterCursor. A cursor seeks or steps in one index, then
 * reads the table record that the index names and compares its key with the index key before the
 * record is used. The position itself lives in the IndexFile, so two cursors in the same order
 * move each other. A seek has to succeed before next or prev can move. Seeks can land on a hidden
 * entry, as the skipping is done in step alone.
 */
#include "db/master_lookup.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"

namespace tarnik {

// The 47 prefectures in the code numbering order: area digit and three full-width characters.
const char PREFECTURE_TABLE[47 * 7 + 1] =
    "8北海道7青森県7岩手県7秋田県7山形県7宮城県7福島県0新潟県0長野県1東京都1神奈川1千葉県"
    "1埼玉県1茨城県1栃木県1群馬県1山梨県2静岡県2岐阜県2愛知県2三重県3京都府3滋賀県3奈良県"
    "3大阪府3和歌山3兵庫県9富山県9福井県9石川県4岡山県4島根県4山口県4鳥取県4広島県5香川県"
    "5徳島県5愛媛県5高知県6福岡県6佐賀県6長崎県6熊本県6大分県6宮崎県6鹿児島6沖縄県";

namespace {

using platform::is_digit;
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
// Tells a Shift-JIS lead byte from a single-byte character. A second byte can have the value of a
// lower-case letter, so code_window_list must not change case in a pair that starts with a lead
// byte.
bool is_sjis_lead(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

std::string master_key(const MasterRecord& r, MasterOrder order) {
    switch (order) {
        case MasterOrder::Code: return std::string(r.code.data(), 6);
        case MasterOrder::FlgCode: return std::string(1, r.flg) + std::string(r.code.data(), 6);
        case MasterOrder::FlgHedEria: break;
    }
    return std::string(1, r.flg) + std::string(r.hed.data(), 2) + std::string(1, r.eria);
}

namespace {

IndexFile& index_for(MasterFiles& m, MasterOrder order) {
    switch (order) {
        case MasterOrder::Code: return m.by_code;
        case MasterOrder::FlgCode: return m.by_flg_code;
        case MasterOrder::FlgHedEria: break;
    }
    return m.by_flg_hed_eria;
}

// Entries that slots 2 and 3 pass over when stepping: the fourth code character above "A".
bool hidden_at(const IndexFile& ix, MasterOrder order) {
    if (order == MasterOrder::FlgHedEria) return false;
    const std::string_view key = ndx_current_key(ix);
    // FLG stands before the code in FLG+CODE and moves the fourth code character from offset 3 to
    // 4: in "3501B  " key[4] is "B", so the entry is hidden.
    const std::size_t at = order == MasterOrder::Code ? 3 : 4;
    return key.size() > at && static_cast<unsigned char>(key[at]) > static_cast<unsigned char>('A');
}

}  // namespace

MasterCursor::MasterCursor(MasterFiles& m, MasterOrder order) : m_(m), order_(order), ix_(index_for(m, order)) {}

bool MasterCursor::seek(std::string_view key, MasterRecord& out) {
    const std::uint32_t n = ndx_seek(ix_, key, static_cast<int>(key.size()));
    return n != 0 && read(n, out);
}

bool MasterCursor::seek_entry(const MasterRecord& r, std::uint32_t recno) {
    const std::string key = master_key(r, order_);
    std::uint32_t n = ndx_seek(ix_, key, static_cast<int>(key.size()));
    while (n != 0 && n != recno) {
        n = ndx_next(ix_);
        // Equal keys stand side by side, so the first different key ends the search for recno.
        if (n != 0 && ndx_current_key(ix_) != key) n = 0;
    }
    MasterRecord here;
    return n != 0 && read(n, here);
}

bool MasterCursor::next(MasterRecord& out) { return step(true, out); }
bool MasterCursor::prev(MasterRecord& out) { return step(false, out); }

bool MasterCursor::step(bool forward, MasterRecord& out) {
    // Record number 0 means that no entry has been read yet, so there is nothing to step from.
    if (recno_ == 0) return false;
    std::uint32_t n = forward ? ndx_next(ix_) : ndx_prev(ix_);
    while (n != 0 && hidden_at(ix_, order_)) n = forward ? ndx_next(ix_) : ndx_prev(ix_);
    // read renews key_ and recno_; when no entry is left they still name the old one. The key
    // alone would not bring the cursor back, because several entries can share FLG, HED and ERIA,
    // so the record number decides.
    if (n != 0) return read(n, out);
    // Off the end: stand on the entry left again.
    n = ndx_seek(ix_, key_, static_cast<int>(key_.size()));
    while (n != 0 && n != recno_) n = ndx_next(ix_);
    return false;
}

// Reads the record the index names and checks that it still carries the index's key.
bool MasterCursor::read(std::uint32_t n, MasterRecord& out) {
    std::array<std::uint8_t, MASTER_DATA_LENGTH> data{};
    // The buffer holds 54 bytes, so the table's data length must be checked before dbf_read fills
    // it.
    if (m_.table.data_length() != MASTER_DATA_LENGTH) raise_fatal(err::NOT_A_TABLE);
    const ErrorCode rc = dbf_read(m_.table, n, data.data());
    if (rc == 10 || rc == 11) raise_fatal(err::NEEDS_REBUILD);
    if (rc != err::OK) raise_fatal(rc);
    master_unpack(data.data(), out);
    if (master_key(out, order_) != ndx_current_key(ix_)) raise_fatal(err::NEEDS_REBUILD);
    key_ = master_key(out, order_);
    recno_ = n;
    return true;
}

int code_kind(const char code[6]) {
    // "501A  " gives 3, "0101  " 4, "01001 " 5, "010101" 6 and "01001A" 7. The DX test comes
    // first, so the later tests see no code that begins with "5" to "9".
    if (code[0] >= '5' && code[0] <= '9') return 3;
    if (is_digit(code[3]) && code[4] == ' ' && code[5] == ' ') return 4;
    if (is_digit(code[4]) && code[5] == ' ') return 5;
    if (is_digit(code[4]) && is_digit(code[5])) return 6;
    if (is_digit(code[4]) && is_upper(code[5])) return 7;
    return 0;
}

bool in_area1_prefix_list(std::string_view call, std::string_view list) {
    if (call.size() >= 3 && list.find(call.substr(0, 3)) != std::string_view::npos) return true;
    return call.size() >= 2 && list.find(call.substr(0, 2)) != std::string_view::npos;
}

std::vector<Prefecture> prefectures_of_area(char area) {
    std::vector<Prefecture> out;
    for (int i = 0; i < 47; ++i) {
        // Row i starts at byte i * 7: Tokyo is row 9, byte 63, with area "1" and number 10.
        const char* e = PREFECTURE_TABLE + i * 7;
        if (e[0] == area) out.push_back({i + 1, e[0], std::string(e + 1, 6)});
    }
    return out;
}

int check_code(MasterFiles& m, const char code[6], MasterRecord* found) {
    if (std::all_of(code, code + 6, [](char c) { return c == ' '; })) return 2;
    MasterCursor walk(m, MasterOrder::Code);
    MasterRecord r;
    // The six characters are the whole CODE key, so the prefix match of seek is an exact one here.
    // *found stays untouched unless 1 is returned.
    if (!walk.seek(std::string_view(code, 6), r)) return 0;
    if (found) *found = r;
    return 1;
}

std::array<char, 6> chosen_code(const char code[6]) {
    std::array<char, 6> c{};
    std::copy_n(code, 6, c.begin());
    // "501B  " becomes "501A  ", the entity's A code; domestic codes pass unchanged.
    if (static_cast<unsigned char>(c[0]) >= '5') {
        c[3] = 'A';
        c[4] = ' ';
        c[5] = ' ';
    }
    return c;
}

CodeWindowListing code_window_list(MasterFiles& m, const CodeWindowQuery& q, std::size_t rows) {
    CodeWindowListing out;
    if (rows == 0) return out;
    MasterRecord r;
    if (q.mode == CodeWindowMode::CodeOrder) {
        MasterCursor walk(m, MasterOrder::Code);
        out.order = MasterOrder::Code;
        if (!walk.seek(std::string_view(q.code.data(), q.code.size()), r)) return out;
        out.found = CodeWindowFound::Listed;
        out.first_record = walk.current_record();
        out.entries.push_back(r);
        while (out.entries.size() < rows && walk.next(r)) out.entries.push_back(r);
        return out;
    }

    if (q.typed[0] == ' ') return out;
    std::array<char, 2> typed = q.typed;
    if (!is_sjis_lead(typed[0])) {
        for (char& c : typed) c = platform::upper(c);
    }
    const bool dx = q.kind == '3';
    const bool by_letters = dx || q.mode == CodeWindowMode::FirstLetters;
    // One letter is compared when the second typed character is a blank, else two.
    const std::size_t letters = typed[1] == ' ' ? 1 : 2;

    out.order = by_letters ? MasterOrder::FlgHedEria : MasterOrder::FlgCode;
    MasterCursor walk(m, out.order);
    bool area_condition = false;
    // For kind "4" and a typed "A" with a blank in area "1", the keys tried are "4A 1", then "4A "
    // and last "4A". In a prefecture search the one key is kind and number, such as "401".
    std::string key{q.kind, typed[0], typed[1]};
    if (!by_letters) {
        if (!walk.seek(key, r)) return out;
        out.found = CodeWindowFound::Listed;
    } else if (!dx && walk.seek(key + q.area, r)) {
        out.found = CodeWindowFound::Listed;
        area_condition = true;
    } else if (walk.seek(key, r)) {
        out.found = dx ? CodeWindowFound::Listed : CodeWindowFound::OnlyOtherAreas;
    } else if (letters == 1 && walk.seek(key.substr(0, 2), r)) {
        // One letter typed and no name whose first letters are that letter and a blank: the
        // names beginning with the letter, in every area.
        out.found = CodeWindowFound::Listed;
    } else {
        return out;
    }

    out.first_record = walk.current_record();
    out.entries.push_back(r);
    while (out.entries.size() < rows && walk.next(r)) {
        // A prefecture list has no stop test: it runs on past its two digits until the rows are
        // full or the index ends.
        if (by_letters) {
            if (!std::equal(typed.begin(), typed.begin() + letters, r.hed.begin())) break;
            if (area_condition && r.eria != q.area) break;
        }
        out.entries.push_back(r);
    }
    return out;
}

std::array<char, 3> dx_prefix_of(const char call[7], const char suffix[3]) {
    const bool blank = suffix[0] == ' ' && suffix[1] == ' ' && suffix[2] == ' ';
    const bool area_digit = is_digit(suffix[0]) && suffix[1] == ' ' && suffix[2] == ' ';
    const char* from = blank || area_digit ? call : suffix;
    return {from[0], from[1], from[2]};
}

bool is_deleted_dx_code(const char code[6]) {
    for (int i = 0; i < 3; ++i)
        if (code[i] < '0' || code[i] > '9') return false;
    const int n = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return n >= DELETED_DX_FIRST && n <= DELETED_DX_LAST;
}

DxCandidates find_dx_candidates(MasterFiles& m, const std::array<char, 3>& prefix) {
    DxCandidates out;
    MasterCursor walk(m, MasterOrder::FlgHedEria);
    MasterRecord r;
    std::string key;
    // For "W1A" the keys are "3W1A", "3W1" and "3W". The loop leaves key at the one that matched,
    // and the run below compares with it.
    for (int len = 3; len >= 1; --len) {
        key.assign(1, '3');
        key.append(prefix.data(), static_cast<std::size_t>(len));
        if (walk.seek(key, r)) {
            out.matched = len;
            break;
        }
    }
    if (out.matched == 0) return out;

    // Every entry whose key begins with the matched characters, in prefix order.
    std::vector<DxCandidate> run;
    do {
        if (master_key(r, MasterOrder::FlgHedEria).compare(0, key.size(), key) != 0) break;
        DxCandidate c;
        c.code = r.code;
        c.qth = r.qth;
        c.prefix = {r.hed[0], r.hed[1], r.eria};
        run.push_back(c);
    } while (walk.next(r));

    // Prefer the entries whose own prefix the looked-up text begins with.
    const std::string_view looked_up(prefix.data(), 3);
    auto fits = [&](const DxCandidate& c) {
        // Prefix "W  " is cut to "W", which begins "W1A"; "WA1" does not fit. An empty prefix is
        // ruled out because it would fit any text.
        const std::string_view p = platform::without_trailing_blanks(std::string_view(c.prefix.data(), 3));
        return !p.empty() && looked_up.substr(0, p.size()) == p;
    };
    const bool any_fits = std::any_of(run.begin(), run.end(), fits);

    for (const DxCandidate& c : run) {
        if (any_fits && !fits(c)) continue;
        // Just the last kept candidate is compared: "501A  " and "501B  " in a row leave the
        // second, but another entity kept between them leaves both in the list.
        if (!out.candidates.empty() &&
            std::equal(c.code.begin(), c.code.begin() + 3, out.candidates.back().code.begin())) {
            out.candidates.back() = c;
            continue;
        }
        out.candidates.push_back(c);
    }
    // Current entities first: a call sign of today is almost never one of a deleted entity.
    std::stable_partition(out.candidates.begin(), out.candidates.end(),
                          [](const DxCandidate& c) { return !is_deleted_dx_code(c.code.data()); });
    // Cut after the reordering, so deleted entities are the first to drop out.
    if (out.candidates.size() > DX_CANDIDATES_MAX) out.candidates.resize(DX_CANDIDATES_MAX);
    return out;
}

int look_up_dx_prefix(MasterFiles& m, const char call[7], const char suffix[3], DxChoice& choice,
                      const DxChooser& choose) {
    const DxCandidates found = find_dx_candidates(m, dx_prefix_of(call, suffix));
    if (found.candidates.empty()) return 1;
    std::size_t taken = 0;
    if (found.candidates.size() > 1) {
        bool escaped = false;
        const std::optional<std::size_t> pick = choose ? choose(found.candidates, escaped) : std::nullopt;
        // Without a chooser pick is empty and escaped is false, so the result is 0 with choice
        // untouched; 0 alone does not tell that an entry was taken.
        if (!pick || *pick >= found.candidates.size()) return escaped ? 27 : 0;
        taken = *pick;
    }
    const DxCandidate& c = found.candidates[taken];
    // The code is turned into the A code, but the name stays that of the entry taken.
    choice.code = chosen_code(c.code.data());
    choice.qth = c.qth;
    return 0;
}

}  // namespace tarnik
