/*
 * Compares the edited form with the QSO it was loaded from and writes the differences back to the
 * same record number. correction_original takes the snapshot before editing starts;
 * save_correction later rebuilds the record from the form over that snapshot, asks for
 * confirmation and hands the result to write_correction. The snapshot must hold the state on disk,
 * because its two keys are what the old index entries are looked up by.
 */
#include "entry/save_correction.h"

#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "db/index_slots.h"
#include "entry/backup_mark.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/registration.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_QUESTION = palette::WHITE;
constexpr int QUESTION_ROW = 18;

// Every data byte but OFS (the last four) tells whether the record changed.
constexpr std::size_t COMPARED_BYTES = qso_ofs::OFS;

const std::uint8_t* key_bytes(const std::array<char, 6>& key) {
    return reinterpret_cast<const std::uint8_t*>(key.data());
}

// The comparison includes the length, so the original texts must be padded to the widths of the
// form fields; a shorter one would count as changed even with the same words.
bool texts_differ(const EntryForm& form, const CorrectionOriginal& o) {
    return form.text(form::QTH) != o.qth || form.text(form::REMARKS1) != o.remarks1 ||
           form.text(form::REMARKS2) != o.remarks2;
}

// The companion entry goes first because its offset is part of the record written next. A failing
// step throws, so the steps after it, the commit included, do not run.
void write_correction(RunContext& run, const CorrectionOriginal& o, QsoRecord rec, bool texts_changed) {
    EntryState& st = entry_state();
    LogFiles& f = run.log();
    if (texts_changed) {
        // The QTH is stored as corrected even with option -q: that option only leaves the QTH
        // out of new QSOs, and a correction must not lose the stored one.
        const CompanionEntry texts = companion_from_form(st.form, false);
        std::uint32_t ofs = rec.ofs;
        if (ErrorCode rc = companion_rewrite(f.companion, texts, ofs); rc != err::OK) raise_fatal(rc);
        rec.ofs = ofs;
    }
    const auto data = qso_pack(rec);
    if (ErrorCode rc = dbf_write(f.qso, o.record, data.data()); rc != err::OK) raise_fatal(rc, 0, f.qso.path);
    lower_first_changed_record(run.settings, o.record);
    index_replace_key(*f.calls(), o.record, key_bytes(o.call_key), key_bytes(rec.calls));
    index_replace_key(*f.code(), o.record, key_bytes(o.code), key_bytes(rec.code));
    if (!run.settings.write_at_exit()) commit_log(run);
}

}  // namespace

CorrectionOriginal correction_original(RunContext& run, std::uint32_t n) {
    LogFiles& f = run.log();
    if (!f.open_qso()) raise_fatal(err::CANNOT_OPEN);
    if (f.qso.data_length() != QSO_DATA_LENGTH) raise_fatal(err::NOT_A_TABLE, 0, f.qso.path);
    CorrectionOriginal o;
    o.record = n;
    if (ErrorCode rc = dbf_read(f.qso, n, o.data.data()); rc != err::OK) raise_fatal(rc, 0, f.qso.path);
    QsoRecord rec;
    qso_unpack(o.data.data(), rec);
    o.call_key = rec.calls;
    o.code = rec.code;
    CompanionEntry texts;
    // Offset 0 means the QSO has no companion entry. After a failed read the entry is emptied
    // again, so that no half-read text gets into the comparison.
    if (rec.ofs != 0 && f.open_companion() && companion_read(f.companion, rec.ofs, texts) != err::OK)
        texts = CompanionEntry{};
    o.qth = companion_text(texts, CompanionText::QTH, COMPANION_QTH_MAX);
    o.remarks1 = companion_text(texts, CompanionText::RMKS1, COMPANION_RMKS_MAX);
    o.remarks2 = companion_text(texts, CompanionText::RMKS2, COMPANION_RMKS_MAX);
    return o;
}

CorrectionResult save_correction(RunContext& run, const CorrectionOriginal& o) {
    EntryState& st = entry_state();
    LogFiles& f = run.log();
    if (!f.open_qso() || !f.open_companion() || !f.calls() || !f.code()) raise_fatal(err::CANNOT_OPEN);
    for (;;) {
        QsoRecord rec;
        qso_unpack(o.data.data(), rec);  // keeps the old OFS
        record_from_form(st.form, rec);
        const auto data = qso_pack(rec);
        // OFS is left out here, so a change in the remarks alone gives false for the record and
        // true for the texts, and the question is still asked.
        const bool record_changed = std::memcmp(data.data(), o.data.data(), COMPARED_BYTES) != 0;
        const bool texts_changed = texts_differ(st.form, o);
        if (!record_changed && !texts_changed) return {CorrectionOutcome::Unchanged, 0};

        put_text(24, position_word(QUESTION_ROW, ATTR_QUESTION), "登録してよろしいですか？   y/n\a");
        const KeyCode key = translate_key(read_key());
        clear_row(QUESTION_ROW);
        // f･1 is kept out of the field letters; like other keys without a meaning here it leads
        // round the loop to the question again.
        if (key != KEY_F1)
            if (FieldLetter l = function_key_letter(key)) return {CorrectionOutcome::Continue, l};
        if (key == 'N') return {CorrectionOutcome::Dropped, 0};
        if (key == 'Y') {
            write_correction(run, o, rec, texts_changed);
            return {CorrectionOutcome::Written, 0};
        }
    }
}

}  // namespace tarnik
