#include "app/run_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/start_up_files.h"
#include "startup_test_support.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::StartUpHome;

// The context is built once and stays the same object on the run's files; what may change
// while the system runs (the options a caller sets, the files a sort or a join puts in
// place) is taken again each time a screen opens.
TEST(RunContext, BuiltOnceOnTheRunsFilesAndFollowsAReplacedQsoTable) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(3);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);

    RunContext& first = run_context(h.state);
    EXPECT_EQ(first.files, &h.state.files);
    EXPECT_EQ(first.settings, &settings());
    EXPECT_EQ(first.home, h.state.home);
    EXPECT_EQ(first.to_path("C:\\LOG\\A.TXT").substr(0, 1), "/");
    EXPECT_TRUE(first.protected_files.contains(h.state.paths.qso_table));
    EXPECT_FALSE(first.options.clear_qth_after_copy);

    // A new QSO table renamed over the old one (as a sort does), reached through a second name.
    namespace fs = std::filesystem;
    const std::string table = h.state.paths.qso_table, alias = h.file("ALIAS.BIN");
    fs::copy_file(table, h.file("SORTED.NEW"));
    fs::rename(h.file("SORTED.NEW"), table);
    fs::create_hard_link(table, alias);
    EXPECT_FALSE(first.protected_files.contains(alias)) << "the set taken before knows the old file only";

    h.state.options.clear_qth_after_copy = true;
    RunContext& again = run_context(h.state);
    EXPECT_EQ(&again, &first);
    EXPECT_TRUE(again.protected_files.contains(alias));
    EXPECT_TRUE(again.options.clear_qth_after_copy);
}
