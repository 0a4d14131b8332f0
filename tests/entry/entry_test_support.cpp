/*
 * Builds a four-file QSO log in a temporary folder, opens it into the shared test log files and
 * appends QSOs through register_qso(). The second half walks the entry form without the real
 * editors: KeyPerField reads one key for a field, looks up that field's neighbours and lets
 * next_field() choose where to go. Both halves work on the global entry_state(), whose form and
 * current letter persist between calls.
 */
#include "entry_test_support.h"

#include "console/keyboard.h"
#include "entry/registration.h"

namespace tarnik::testing {

namespace {

EntryFieldSpan span_of(FieldLetter l) {
    switch (l) {
        case LETTER_IGN: return form::IGN;
        case LETTER_DATE: return form::DATE;
        case LETTER_TIME: return form::TIME;
        case LETTER_HIS: return form::HIS;
        case LETTER_MY: return form::MY;
        case LETTER_FREQ: return form::FREQ;
        case LETTER_MODE: return form::MODE;
        case LETTER_CODE: return form::CODE;
        case LETTER_GL: return form::GL;
        case LETTER_NAME: return form::NAME;
        case LETTER_QTH: return form::QTH;
        case LETTER_QSL: return form::QSL;
        case LETTER_REMARKS1: return form::REMARKS1;
        case LETTER_REMARKS2: return form::REMARKS2;
        case LETTER_SEND: return form::SEND;
        default: return form::RCV;
    }
}

}  // namespace

// Creating the files is kept apart from open(), so a test can close() and open() the same log
// again without emptying it.
EntryLog::EntryLog() {
    EXPECT_EQ(qso_create_table(path(".DBS")), err::OK);
    EXPECT_EQ(companion_create(path(".DBR")), err::OK);
    EXPECT_EQ(ndx_create(path(".DX0"), "CALLS", 6), err::OK);
    EXPECT_EQ(ndx_create(path(".DX1"), "CODE", 6), err::OK);
    open();
}

EntryLog::~EntryLog() { close(); }

void EntryLog::open() {
    EXPECT_EQ(dbf_open(path(".DBS"), qso), err::OK);
    EXPECT_EQ(companion_open(path(".DBR"), companion), err::OK);
    EXPECT_EQ(ndx_open(path(".DX0"), calls), err::OK);
    EXPECT_EQ(ndx_open(path(".DX1"), code), err::OK);
    test_log_files().qso_table_path = path(".DBS");
    attach_test_log_files();
}

// A test may already have called close() when the destructor does, hence the is_open() checks on
// the table and the companion file.
void EntryLog::close() {
    detach_test_log_files();
    test_log_files().qso_table_path.clear();
    if (qso.is_open()) dbf_close(qso);
    if (companion.is_open()) companion_close(companion);
    ndx_close(calls);
    ndx_close(code);
}

void EntryLog::add(const std::string& call7, const std::string& date, const std::string& qth) {
    EntryForm f;
    f.set(form::CALLSIGN, call7);
    f.set(form::DATE, date);
    f.set(form::TIME, "1200J");
    f.set(form::FREQ, "7");
    f.set(form::MODE, "SSB");
    f.set(form::QTH, qth);
    // The new QSO has to sit in the shared form while it is registered, so the form a test is
    // filling is put aside and restored afterwards.
    EntryForm saved = entry_state().form;
    entry_state().form = f;
    register_qso(tarnik::testing::test_run_context());
    entry_state().form = saved;
}

std::pair<FieldLetter, FieldLetter> field_neighbours(FieldLetter l) {
    // A letter's neighbours are the characters on either side of it: D gives (P, T). The search
    // starts at index 1, so C is not matched and takes the last return, as does a letter missing
    // from the list.
    static const char ORDER[] = "CPDTHYFMEGNQLRKSVZ";
    if (l == LETTER_IGN) return {LETTER_CALLSIGN, LETTER_DATE};
    for (int i = 1; ORDER[i]; ++i)
        if (ORDER[i] == l) return {ORDER[i - 1], ORDER[i + 1]};
    return {LETTER_REMARKS2, LETTER_IGN};
}

FieldLetter KeyPerField::operator()(FieldLetter l) {
    while (is_editor_letter(l)) {
        entry_state().letter = l;
        visited.push_back(l);
        auto v = values.find(l);
        if (v != values.end()) {
            entry_state().form.set(span_of(l), v->second);
            // Erased once used, so a later visit to the field keeps what the form holds by then.
            values.erase(v);
        }
        KeyCode k = read_key();
        if (shift_held()) k |= KEY_SHIFT_FLAG;
        auto [p, n] = field_neighbours(l);
        l = next_field(tarnik::testing::test_run_context(), k, p, n);
    }
    return l;
}

}  // namespace tarnik::testing
