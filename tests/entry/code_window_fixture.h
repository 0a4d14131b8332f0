// What the tests of the code windows, the DX candidate list and the list of QSOs by code
// share: the master file that comes with the system (written once per test program), opened
// for the entry state, a small QSO log, and a record of what the screen showed while the
// system waited (so that messages that are gone by the end can still be checked).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "db/dbf_table.h"
#include "db/master_seed.h"
#include "db/ndx_file.h"
#include "entry/entry_form.h"
#include "entry/entry_state.h"
#include "entry/registration.h"
#include "entry_test_support.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"
#include "test_log_files.h"

namespace tarnik::testing {

// The seeded master, opened for the entry state (a test that writes marks puts them back).
class SeededMasterFiles {
public:
    SeededMasterFiles() {
        static TempDir dir;
        static const SeedMasterPaths paths = seed_master_paths(dir.file("TARNIK"));
        static const ErrorCode created = create_seed_master(paths);
        EXPECT_EQ(created, err::OK);
        EXPECT_EQ(dbf_open(paths.master, table), err::OK);
        EXPECT_EQ(ndx_open(paths.indexes[0], code), err::OK);
        EXPECT_EQ(ndx_open(paths.indexes[1], flg_code), err::OK);
        EXPECT_EQ(ndx_open(paths.indexes[2], flg_hed_eria), err::OK);
        attach_test_log_files();
    }
    ~SeededMasterFiles() {
        ndx_close(code);
        ndx_close(flg_code);
        ndx_close(flg_hed_eria);
        if (table.is_open()) dbf_close(table);
    }
    SeededMasterFiles(const SeededMasterFiles&) = delete;
    SeededMasterFiles& operator=(const SeededMasterFiles&) = delete;

    // Opened into the test's log files (test_log_files.h).
    DbfTable& table = test_log_files().master;
    IndexFile& code = test_log_files().indexes().slot[SLOT_MASTER_CODE];
    IndexFile& flg_code = test_log_files().indexes().slot[SLOT_MASTER_FLG_CODE];
    IndexFile& flg_hed_eria = test_log_files().indexes().slot[SLOT_MASTER_FLG_HED_ERIA];
};

// Copies of the screen taken at every idle moment of a key wait and every slice of a pause,
// for as long as the log lives (the console's hooks are given back afterwards).
class ScreenLog {
public:
    explicit ScreenLog(HeadlessConsole& hc) : hc_(hc), idle_(hc.console.idle_hook), sleep_(hc.console.sleep_ms) {
        hc.console.idle_hook = [this] { take(); };
        hc.console.sleep_ms = [this](int ms) {
            take();
            hc_.clock.advance_seconds(ms / 1000.0);
        };
    }
    ~ScreenLog() {
        hc_.console.idle_hook = idle_;
        hc_.console.sleep_ms = sleep_;
    }
    ScreenLog(const ScreenLog&) = delete;
    ScreenLog& operator=(const ScreenLog&) = delete;

    // The first copy in which the text stood at (row, column); null when none.
    const platform::ScreenCells* find(int row, int column, std::u8string_view text) const {
        const std::string want(reinterpret_cast<const char*>(text.data()), text.size());
        for (const platform::ScreenCells& s : shots_) {
            const std::string got = cells_to_utf8(s, row, column, 80 - column + 1);
            if (got.compare(0, want.size(), want) == 0) return &s;
        }
        return nullptr;
    }
    bool seen(int row, int column, std::u8string_view text) const { return find(row, column, text) != nullptr; }
    std::size_t count() const { return shots_.size(); }

private:
    void take() { shots_.push_back(hc_.screen()); }
    HeadlessConsole& hc_;
    std::function<void()> idle_;
    std::function<void(int)> sleep_;
    std::vector<platform::ScreenCells> shots_;
};

// A u8"" text as the std::string that the screen helpers give back.
inline std::string utf8(std::u8string_view t) { return std::string(reinterpret_cast<const char*>(t.data()), t.size()); }

// The UTF-8 text of cells of a copy of the screen.
inline std::string shot_text(const platform::ScreenCells& s, int row, int column, int count) {
    return cells_to_utf8(s, row, column, count);
}

// A QSO stored through registration, with the fields the lists look at.
struct LoggedQso {
    std::string call = "JA1ABC";
    std::string code;
    std::string freq = "7.050";
    std::string mode = "SSB";
    std::string date = "240101";
    std::string suffix;
    std::string name;
    std::string qth;
};

inline std::uint32_t log_qso(const LoggedQso& q) {
    EntryForm f;
    f.set(form::CALLSIGN, q.call);
    f.set(form::IGN, q.suffix);
    f.set(form::DATE, q.date);
    f.set(form::TIME, "1200J");
    f.set(form::HIS, "59 ");
    f.set(form::MY, "59 ");
    f.set(form::FREQ, q.freq);
    f.set(form::MODE, q.mode);
    f.set(form::CODE, q.code);
    f.set(form::NAME, q.name);
    f.set(form::QTH, q.qth);
    EntryForm saved = entry_state().form;
    entry_state().form = f;
    const std::uint32_t n = register_qso(tarnik::testing::test_run_context());
    entry_state().form = saved;
    return n;
}

// The UTF-8 text of a Shift-JIS field of the form.
inline std::string form_text(EntryFieldSpan f) { return sjis_to_utf8(entry_state().form.text(f)); }

}  // namespace tarnik::testing
