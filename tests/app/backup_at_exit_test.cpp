// The backup dialog at exit as the exit path fills it from settings record 4.
#include "app/maint_dispatch.h"

#include <gtest/gtest.h>

#include "app/start_up_files.h"
#include "console/key_codes.h"
#include "settings/backup_state.h"
#include "startup_test_support.h"
#include "support/headless_console.h"

using namespace tarnik;

namespace {

// The start number the dialog offers for a log of 30 QSOs, the record holding `start` (none:
// a record never written), after QSO `changed` was corrected (0: none).
std::u8string offered_start(const std::uint32_t* start, std::uint32_t changed) {
    tarnik::testing::HeadlessConsole hc;
    tarnik::testing::StartUpHome h;
    h.make_station(30);
    h.state.starting_up = true;
    EXPECT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    Settings& loaded = h.state.run.settings;
    set_field_text(loaded.main, settings_field::BACKUP_ON_EXIT, "*");
    loaded.backup = blank_settings_record();
    if (start) set_backup_start(loaded.backup.data(), *start);
    if (changed) lower_backup_start(loaded, changed);
    hc.type_keys({KEY_ESC});
    backup_at_exit_if_set(h.state);
    return hc.text_at(5, 35, 6);
}

TEST(BackupAtExit, ALogNeverBackedUpStartsAtItsFirstQso) {
    const std::uint32_t twelve = 12;
    EXPECT_EQ(offered_start(nullptr, 0), u8"1     ");
    EXPECT_EQ(offered_start(nullptr, 20), u8"1     ");  // a correction does not move it on
    EXPECT_EQ(offered_start(&twelve, 0), u8"12    ");
    EXPECT_EQ(offered_start(&twelve, 7), u8"7     ");
}

}  // namespace
