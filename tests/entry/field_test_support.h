// The fixture of the field editor tests: a headless console, a fresh entry state with default
// settings, and (for the tests that need one) a small master file with its three indexes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/field_editor.h"
#include "db/dbf_table.h"
#include "db/ndx_file.h"
#include "entry/entry_state.h"
#include "entry/field_hooks.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"
#include "test_log_files.h"

namespace tarnik::testing {

// A master file of a few codes (UTF-8 TSV rows: code, kind, hed, eria, name, dxcc, prefixes).
class SmallMaster {
public:
    explicit SmallMaster(std::u8string_view rows);
    ~SmallMaster();
    SmallMaster(const SmallMaster&) = delete;
    SmallMaster& operator=(const SmallMaster&) = delete;

    // The record number of a code (6 characters), 0 when absent.
    std::uint32_t record_of(std::string_view code);
    // The entry state given the test's log files, which hold this master.
    void attach();

    // Opened into the test's log files (test_log_files.h).
    DbfTable& table = test_log_files().master;
    IndexFile& by_code = test_log_files().indexes().slot[SLOT_MASTER_CODE];
    IndexFile& by_flg_code = test_log_files().indexes().slot[SLOT_MASTER_FLG_CODE];
    IndexFile& by_flg_hed_eria = test_log_files().indexes().slot[SLOT_MASTER_FLG_HED_ERIA];

private:
    TempDir dir_;
};

// The default rows: a city, a ward of it, a county, and the DX entity Canada (VE).
extern const char8_t SMALL_MASTER_ROWS[];

class FieldEditorTest : public ::testing::Test {
protected:
    FieldEditorTest() {
        reset_entry_state();
        detach_test_log_files();
        entry_state().hooks = bare_entry_hooks();
        reset_test_settings();
        field_hooks() = bare_field_hooks();
        reset_field_editor_state();
        // A domestic entry under way.
        EntryForm& f = form();
        f.set(form::CALLSIGN, "JA1ABC");
        f.set(form::DATE, "240506");
        f.set(form::TIME, "1200J");
        f.set(form::HIS, "59 ");
        f.set(form::MY, "59 ");
        f.set(form::FREQ, "7");
        f.set(form::MODE, "SSB");
        // Pauses advance the clock; the screen as it stood during the last pause is kept.
        hc.console.sleep_ms = [this](int ms) {
            paused_screen = hc.screen();
            hc.clock.advance_seconds(ms / 1000.0);
        };
    }

    EntryForm& form() { return entry_state().form; }
    std::string text(EntryFieldSpan f) { return std::string(form().text(f)); }
    // A row as it stood during the last pause (two-second notices).
    std::u8string paused_row(int row) { return as_u8(cells_to_utf8(paused_screen, row, 1, platform::SCREEN_COLS)); }
    void use_master(std::u8string_view rows = SMALL_MASTER_ROWS) {
        master = std::make_unique<SmallMaster>(rows);
        master->attach();
    }

    HeadlessConsole hc;
    platform::ScreenCells paused_screen{};
    std::unique_ptr<SmallMaster> master;
};

}  // namespace tarnik::testing
