// The fixture of the search screen tests: a headless console over a small QSO log (the
// engine's own files), QSOs registered as the entry screen registers them, and keys typed
// one at a time after the system waited.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/field_editor.h"
#include "entry/backup_mark.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"
#include "entry/registration.h"
#include "entry_test_support.h"
#include "test_log_files.h"
#include "platform/headless_terminal.h"
#include "search/search_screens.h"

namespace tarnik::testing {

struct TestQso {
    std::string call = "JA1ABC";
    std::string freq = "7.025";
    std::string date = "240506";
    std::string code;
    std::string name;
    std::string qth;
    std::string send = " ";
};

class SearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        entry_state().hooks = EntryHooks{};
        reset_test_settings();
        field_hooks() = FieldHooks{};
        reset_field_editor_state();
        log = std::make_unique<EntryLog>();
        const std::string dir = log->dir.file("");
        search.to_path = [dir](const std::string& name) { return dir + name; };
        search.open_data_files = {log->path(".DBS"), log->path(".DBR"), log->path(".DX0"), log->path(".DX1")};
    }
    void TearDown() override {
        field_hooks() = FieldHooks{};
        entry_state().hooks = EntryHooks{};
        log.reset();
        reset_test_settings();
    }

    std::uint32_t add(const TestQso& q) {
        EntryForm f;
        f.set(form::CALLSIGN, q.call);
        f.set(form::DATE, q.date);
        f.set(form::TIME, "1230J");
        f.set(form::HIS, "59 ");
        f.set(form::MY, "59 ");
        f.set(form::FREQ, q.freq);
        f.set(form::MODE, "SSB");
        f.set(form::CODE, q.code);
        f.set(form::NAME, q.name);
        f.set(form::QTH, q.qth);
        f.set(form::SEND, q.send);
        EntryForm kept = entry_state().form;
        entry_state().form = f;
        const std::uint32_t n = register_qso(tarnik::testing::test_run_context());
        entry_state().form = kept;
        return n;
    }
    std::uint32_t add_call(const std::string& call, const std::string& code = "") {
        TestQso q;
        q.call = call;
        q.code = code;
        return add(q);
    }

    // Runs a screen until it waits for the key after the script; the screen is then as the
    // operator saw it.
    template <class F>
    void run_until_waiting(F screen) {
        EXPECT_THROW(screen(), platform::KeyScriptExhausted);
    }
    std::u8string shown_text(int row, int col, int count) const {
        return as_u8(cells_to_utf8(hc.terminal.shown(), row, col, count));
    }
    // The record number the form shows (row 4, column 6).
    long shown_record() const {
        const std::string t = cells_to_utf8(hc.terminal.shown(), 4, 6, 6);
        return std::strtol(t.c_str(), nullptr, 10);
    }
    std::u8string shown_call() const { return shown_text(8, 4, 7); }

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

    HeadlessConsole hc;
    std::unique_ptr<EntryLog> log;
    // What the list output of L is given (the application fills it from the run context).
    SearchSettings search;
};

}  // namespace tarnik::testing
