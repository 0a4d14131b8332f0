/*
 * Turns the typed form into prepared criteria once, then tests QSOs against them. prepare_criteria
 * cuts and trims the texts so that an empty one means unused; record_matches checks the record's
 * own fields and texts_match the companion texts, and both have to hold. Unused criteria match
 * everything, so only the result of prepare_criteria tells an empty form from a real search.
 */
#include "search/search_criteria.h"

#include <cstring>
#include <string_view>

#include "console/text_utils.h"

namespace tarnik {

namespace {

// The criterion up to its last non-blank (NUL bytes count as blanks).
std::string cut_after_last_non_blank(std::string_view text) {
    // Leading blanks stay, because each character is compared at its own position: "  1   "
    // becomes "  1".
    std::size_t end = text.size();
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
    return std::string(text.substr(0, end));
}

// The date bytes compared as year (with the 2000s bit), month, day.
int compare_dates(const std::uint8_t* a, const std::uint8_t* b) {
    for (int i = 0; i < 3; ++i)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

PreparedCriteria::Mark mark_of(char c) {
    if (c == ' ' || c == '\0') return PreparedCriteria::Mark::Any;
    return c == '-' ? PreparedCriteria::Mark::Blank : PreparedCriteria::Mark::Set;
}

bool mark_holds(PreparedCriteria::Mark m, char stored) {
    const bool blank = stored == ' ' || stored == '\0';
    switch (m) {
        case PreparedCriteria::Mark::Blank: return blank;
        case PreparedCriteria::Mark::Set: return !blank;
        default: return true;
    }
}

bool contains(std::string_view text, const std::string& pattern) {
    // An empty pattern is an unused criterion and holds for every text.
    return pattern.empty() || find_text(text, pattern) >= 0;
}

}  // namespace

std::string trimmed_both(std::string_view text) {
    std::string t = trimmed_copy(text);
    // npos means that nothing but blanks was left, which gives an empty text.
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : t.substr(first);
}

void clear_criteria(SearchCriteria& c, const std::string& today) {
    c.form.clear();
    c.date_from = "000000";
    c.date_to = today;
}

// An empty criterion matches any text, so unused ones need no test of their own. "J 1" finds
// JA1ABC and JH1XYZ but not JA2ABC. A text shorter than the criterion fails at once, which also
// keeps text[i] within range.
bool positional_match(std::string_view criterion, std::string_view text) {
    if (text.size() < criterion.size()) return false;
    for (std::size_t i = 0; i < criterion.size(); ++i)
        if (criterion[i] != ' ' && criterion[i] != text[i]) return false;
    return true;
}

bool prepare_criteria(const SearchCriteria& c, PreparedCriteria& p) {
    p = PreparedCriteria{};
    const EntryForm& f = c.form;
    using P = PreparedCriteria;
    // The spans stand in the order of the Positional values, because the loop index serves both;
    // changing one order means changing the other.
    const EntryFieldSpan spans[P::POSITIONAL_COUNT] = {form::CALLSIGN, form::IGN,  form::DATE, form::TIME, form::HIS,
                                                       form::MY,       form::FREQ, form::MODE, form::CODE, form::GL};
    bool used = false;
    for (int i = 0; i < P::POSITIONAL_COUNT; ++i) {
        p.positional[i] = cut_after_last_non_blank(f.text(spans[i]));
        used |= !p.positional[i].empty();
    }
    if (!p.positional[P::FREQ].empty()) {
        p.band = band_of_frequency(f.text(form::FREQ));
        // Values outside the band table become NO_BAND, the one value record_matches tests before
        // it falls back to the positional rule.
        if (p.band >= BAND_COUNT) p.band = NO_BAND;
    }
    const EntryFieldSpan texts[P::CONTAINED_COUNT] = {form::NAME, form::QTH, form::REMARKS1, form::REMARKS2};
    for (int i = 0; i < P::CONTAINED_COUNT; ++i) {
        const std::string t = trimmed_both(f.text(texts[i]));
        p.contained[i] = t;
        used |= !t.empty();
    }
    const char qsl = f.field(form::QSL)[0];
    // A NUL is taken as a blank, so an unfilled field does not count as a criterion.
    p.qsl = qsl == '\0' ? ' ' : qsl;
    p.send = mark_of(f.field(form::SEND)[0]);
    p.rcv = mark_of(f.field(form::RCV)[0]);
    used |= p.qsl != ' ' || p.send != P::Mark::Any || p.rcv != P::Mark::Any;

    // A limit applies only when date_from_text accepts its text. Neither date touches used, so a
    // date range alone still returns false.
    p.has_from = c.date_from != "000000" && date_from_text(c.date_from, p.from);
    p.has_to = date_from_text(c.date_to, p.to);
    return used;
}

namespace {

// The call criterion against a whole call the record holds only in part: against the whole
// call and against each of its parts after a "/" (G4EAG finds FP/G4EAG).
bool whole_call_matches(const std::string& criterion, std::string_view whole) {
    // For FP/G4EAG the first try is the whole text, the second starts at position 3 with G4EAG,
    // and then no slash is left. After a slash at the very end, from equals the length, which
    // substr allows and answers with an empty part.
    for (std::size_t from = 0;;) {
        if (positional_match(criterion, whole.substr(from))) return true;
        const std::size_t slash = whole.find('/', from);
        if (slash == std::string_view::npos) return false;
        from = slash + 1;
    }
}

}  // namespace

bool record_matches(const PreparedCriteria& p, const QsoRecord& rec, std::string_view whole_call) {
    using P = PreparedCriteria;
    if (p.has_from && compare_dates(rec.date.data(), p.from.data()) < 0) return false;
    if (p.has_to && compare_dates(rec.date.data(), p.to.data()) > 0) return false;

    // The call column's seven characters are the six of calls and then ign. There is no
    // terminating NUL, so the view is given its length.
    char call[7];
    std::memcpy(call, rec.calls.data(), 6);
    call[6] = rec.ign;
    const auto stored = [](const auto& a) {
        return std::string_view(reinterpret_cast<const char*>(a.data()), a.size());
    };
    // The whole call is tried only after the record's own call has failed, so it can add matches
    // but never take one away.
    if (!positional_match(p.positional[P::CALL], std::string_view(call, 7)) &&
        (whole_call.empty() || !whole_call_matches(p.positional[P::CALL], whole_call)))
        return false;
    if (!positional_match(p.positional[P::SUFFIX], stored(rec.potbl))) return false;
    if (!positional_match(p.positional[P::MODE], stored(rec.mode))) return false;
    if (!positional_match(p.positional[P::CODE], stored(rec.code))) return false;
    if (!positional_match(p.positional[P::GL], stored(rec.gl))) return false;
    // The first character of qsl is the route; the second and third are the SEND and RCV marks.
    if (p.qsl != ' ' && rec.qsl[0] != p.qsl) return false;
    if (!mark_holds(p.send, rec.qsl[1]) || !mark_holds(p.rcv, rec.qsl[2])) return false;
    if (!contains(stored(rec.name), p.contained[P::NAME])) return false;
    // The text forms are built only for the criteria that use them.
    if (!p.positional[P::DATE].empty() && !positional_match(p.positional[P::DATE], date_text(rec.date.data())))
        return false;
    if (!p.positional[P::TIME].empty() && !positional_match(p.positional[P::TIME], time_text(rec.time.data())))
        return false;
    if (!p.positional[P::HIS].empty() && !positional_match(p.positional[P::HIS], report_text(rec.rst.data())))
        return false;
    // The HIS report starts at the first byte of rst and the MY report at the third.
    if (!p.positional[P::MY].empty() && !positional_match(p.positional[P::MY], report_text(rec.rst.data() + 2)))
        return false;
    if (!p.positional[P::FREQ].empty()) {
        const std::string freq = freq_text(rec.freq.data(), 7);
        // The record's frequency goes through the same band_of_frequency as the criterion did, so
        // both sides are classed alike.
        if (p.band != NO_BAND) {
            if (band_of_frequency(freq) != p.band) return false;
        } else if (!positional_match(p.positional[P::FREQ], freq)) {
            return false;
        }
    }
    return true;
}

// The name is not tested here, as it lies in the record itself. When needs_texts is false all
// three patterns are empty and the result is true whatever the entry holds, so it need not be
// read.
bool texts_match(const PreparedCriteria& p, const CompanionEntry& texts) {
    using P = PreparedCriteria;
    return contains(texts.get(CompanionText::QTH), p.contained[P::QTH]) &&
           contains(texts.get(CompanionText::RMKS1), p.contained[P::RMKS1]) &&
           contains(texts.get(CompanionText::RMKS2), p.contained[P::RMKS2]);
}

}  // namespace tarnik
