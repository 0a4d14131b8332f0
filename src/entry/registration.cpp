// Registration of a new QSO: record, companion entry, the two index keys, and the commit.
#include "entry/registration.h"

#include "db/qso_store.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "platform/text.h"

namespace tarnik {

namespace {

using platform::is_digit;

template <std::size_t N>
void copy_field(std::array<char, N>& to, const EntryForm& form, EntryFieldSpan from) {
    set_field(to, form.text(from));
}

// Two digits of the form as a number (yy, mm, dd, hh, mm).
std::uint8_t number_at(std::string_view text, std::size_t at) {
    return static_cast<std::uint8_t>(two_digit_number(text.substr(at, 2)));
}

}  // namespace

int two_digit_number(std::string_view text) {
    const char a = text.size() > 0 ? text[0] : ' ';
    const char b = text.size() > 1 ? text[1] : ' ';
    const int tens = is_digit(a) ? a - '0' : 0;
    return is_digit(b) ? tens * 10 + (b - '0') : tens * 10;
}

//   RECORD FIELD    FROM THE FORM   RULE
//   CALLS + IGN     CALLSIGN        the 7 characters as typed
//   POTBL           IGN             3 characters
//   CODE, GL        CODE, G·L       6 characters each
//   FREQ            FREQ            freq_pack of the 7 characters
//   MODE, NAME      MODE, HIS NAME  3 and 12 characters
//   QSL 0, 1, 2     QSL, SEND, RCV  one character each
//   DATE            yymmdd          yy | 0x80 when below 50, mm, dd
//   TIME            hhmm + zone     hh, mm | 0x80 when the zone letter is "U"
//   RST 0-1, 2-3    HIS, MY         the number of the first two characters, the third
void record_from_form(const EntryForm& form, QsoRecord& rec) {
    std::string_view call = form.text(form::CALLSIGN);
    set_field(rec.calls, call.substr(0, 6));
    rec.ign = call[6];
    copy_field(rec.potbl, form, form::IGN);
    copy_field(rec.code, form, form::CODE);
    copy_field(rec.gl, form, form::GL);
    rec.freq = freq_pack(form.text(form::FREQ));
    copy_field(rec.mode, form, form::MODE);
    copy_field(rec.name, form, form::NAME);
    rec.qsl = {form.text(form::QSL)[0], form.text(form::SEND)[0], form.text(form::RCV)[0]};

    std::string_view date = form.text(form::DATE);
    std::uint8_t year = number_at(date, 0);
    rec.date = {static_cast<std::uint8_t>(year < 50 ? year | 0x80 : year), number_at(date, 2), number_at(date, 4)};
    std::string_view time = form.text(form::TIME);
    std::uint8_t minute = number_at(time, 2);
    rec.time = {number_at(time, 0), static_cast<std::uint8_t>(time[4] == 'U' ? minute | 0x80 : minute)};

    std::string_view his = form.text(form::HIS), my = form.text(form::MY);
    rec.rst = {static_cast<std::uint8_t>(two_digit_number(his)), static_cast<std::uint8_t>(his[2]),
               static_cast<std::uint8_t>(two_digit_number(my)), static_cast<std::uint8_t>(my[2])};
}

CompanionEntry companion_from_form(const EntryForm& form, bool without_qth) {
    return companion_build(without_qth ? std::string_view{} : form.text(form::QTH), form.text(form::REMARKS1),
                           form.text(form::REMARKS2));
}

void commit_log(RunContext& run) { commit_log_files(run.log()); }

std::uint32_t register_qso(RunContext& run) {
    EntryState& st = entry_state();
    QsoRecord rec = QsoRecord::blank();
    record_from_form(st.form, rec);
    CompanionEntry texts = companion_from_form(st.form, st.options.clear_qth_after_copy);
    return store_new_qso(run.log(), rec, texts, !run.settings.write_at_exit());
}

}  // namespace tarnik
