/*
 * Keeps every form field at its fixed width, so that values never overrun the NUL behind them and
 * the byte offsets stay valid for raw copies.
 */
#include "entry/entry_form.h"

namespace tarnik {

namespace {
constexpr EntryFieldSpan ALL_FIELDS[] = {
    form::CALLSIGN, form::IGN,      form::DATE,     form::TIME, form::HIS,  form::MY,
    form::FREQ,     form::MODE,     form::CODE,     form::GL,   form::NAME, form::QSL,
    form::QTH,      form::REMARKS1, form::REMARKS2, form::SEND, form::RCV,
};
}  // namespace

void EntryForm::clear() {
    // NULs go everywhere first; the bytes between the fields keep them when the fields are
    // blanked.
    bytes.fill('\0');
    for (const EntryFieldSpan& f : ALL_FIELDS) std::memset(field(f), ' ', f.width);
    // Bytes 8-10 after the call sign's NUL are blanks as well.
    std::memset(bytes.data() + 8, ' ', 3);
}

void EntryForm::set(EntryFieldSpan f, std::string_view value) {
    // A nine-character value in a field of seven copies seven and pads none.
    std::size_t n = value.size() < f.width ? value.size() : f.width;
    std::memcpy(field(f), value.data(), n);
    std::memset(field(f) + n, ' ', f.width - n);
}

bool EntryForm::is_blank(EntryFieldSpan f) const {
    for (char c : text(f))
        if (c != ' ') return false;
    return true;
}

}  // namespace tarnik
