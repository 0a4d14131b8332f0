// The fixture of the record browser tests: a headless console over a small QSO log (the
// engine's own files), the field editors as they are, and helpers to type keys and read the
// log back.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/field_editor.h"
#include "db/ndx_file.h"
#include "settings/backup_state.h"
#include "test_log_files.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"
#include "entry/record_browse.h"
#include "entry/registration.h"
#include "entry_test_support.h"
#include "platform/headless_terminal.h"

namespace tarnik::testing {

class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        entry_state().hooks = bare_entry_hooks();
        reset_test_settings();
        field_hooks() = bare_field_hooks();
        tarnik::testing::test_settings() = Settings{};
        reset_field_editor_state();
        log = std::make_unique<EntryLog>();
    }
    void TearDown() override {
        tarnik::testing::test_settings() = Settings{};
        field_hooks() = bare_field_hooks();
        entry_state().hooks = bare_entry_hooks();
        log.reset();
        reset_test_settings();
    }

    // Registers a QSO (24-05-06 12:30 JST, 7 MHz SSB, reports 59) and gives its number.
    std::uint32_t add(const std::string& call7, const std::string& code = "", const std::string& name = "",
                      const std::string& qth = "", const std::string& suffix = "") {
        EntryForm f;
        f.set(form::CALLSIGN, call7);
        f.set(form::IGN, suffix);
        f.set(form::DATE, "240506");
        f.set(form::TIME, "1230J");
        f.set(form::HIS, "59 ");
        f.set(form::MY, "59 ");
        f.set(form::FREQ, "7.025");
        f.set(form::MODE, "SSB");
        f.set(form::CODE, code);
        f.set(form::NAME, name);
        f.set(form::QTH, qth);
        EntryForm kept = entry_state().form;
        entry_state().form = f;
        const std::uint32_t n = register_qso(tarnik::testing::test_run_context());
        entry_state().form = kept;
        return n;
    }
    QsoRecord stored(std::uint32_t n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        EXPECT_EQ(dbf_read(log->qso, n, data), err::OK);
        QsoRecord r;
        qso_unpack(data, r);
        return r;
    }
    std::string stored_qth(std::uint32_t n) {
        CompanionEntry e;
        const QsoRecord r = stored(n);
        if (r.ofs != 0) {
            EXPECT_EQ(companion_read(log->companion, r.ofs, e), err::OK);
        }
        return std::string(e.get(CompanionText::QTH));
    }
    std::string name(std::uint32_t n) { return std::string(stored(n).name.data(), 12); }
    // Every entry of an index from the first: (key, record number).
    static std::vector<std::pair<std::string, std::uint32_t>> walk(IndexFile& x) {
        std::vector<std::pair<std::string, std::uint32_t>> out;
        for (std::uint32_t n = ndx_first(x); n != 0; n = ndx_next(x)) out.emplace_back(ndx_current_key(x), n);
        return out;
    }

    // The browser on record n (read first, as the callers do).
    void browse(int order, std::uint32_t n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        ASSERT_EQ(dbf_read(log->qso, n, data), err::OK);
        browse_records(tarnik::testing::test_run_context(), order);
    }
    // The same, stopped while it waits for the key after the script (shown_text then gives the
    // screen as the operator saw it at that moment).
    void browse_until_waiting(int order, std::uint32_t n) {
        std::uint8_t data[QSO_DATA_LENGTH];
        ASSERT_EQ(dbf_read(log->qso, n, data), err::OK);
        EXPECT_THROW(browse_records(tarnik::testing::test_run_context(), order), platform::KeyScriptExhausted);
    }
    // The screen as the terminal last showed it (while the system waited for the key that
    // was not there), read after browse_until_waiting.
    std::u8string shown_text(int row, int col, int count) const {
        return as_u8(cells_to_utf8(hc.terminal.shown(), row, col, count));
    }
    std::uint8_t shown_attr(int row, int col) const { return hc.terminal.shown().at(row, col).attr; }
    // Keys typed one at a time after the system waited (field editors discard type-ahead).
    void key(KeyCode k, bool shift = false) {
        hc.push_idle();
        hc.push_key(k, shift);
    }
    void keys(std::initializer_list<KeyCode> ks) {
        for (KeyCode k : ks) key(k);
    }
    void text(const std::string& sjis) {
        hc.push_idle();
        hc.push_text(sjis);
    }
    std::uint32_t current() const { return log->qso.current_record; }

    HeadlessConsole hc;
    std::unique_ptr<EntryLog> log;
};

}  // namespace tarnik::testing
