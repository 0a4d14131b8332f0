#include "app/run_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/start_up_files.h"
#include "startup_test_support.h"
#include "support/file_text.h"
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
    EXPECT_EQ(first.settings.path, h.state.paths.settings);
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
    EXPECT_TRUE(first.protected_files.contains(alias)) << "the set taken before compares with the file as it is now";

    h.state.options.clear_qth_after_copy = true;
    RunContext& again = run_context(h.state);
    EXPECT_EQ(&again, &first);
    EXPECT_TRUE(again.protected_files.contains(alias));
    EXPECT_TRUE(again.options.clear_qth_after_copy);
}

// A QSL card definition the operator names anew in K during the run is refused from the next
// screen on, under its new name and through any other name for the same file; and a set taken
// before the definition was written anew (as Q does when it puts the station's call into the
// sample card) knows the file it names as it is at the time of the check.
TEST(RunContext, AQslDefinitionRenamedInKIsProtectedAsItIsNow) {
    namespace fs = std::filesystem;
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(3);
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
    const std::string folder = fs::path(h.state.paths.settings).parent_path().string() + "/";
    const std::string first = folder + "CARD1.QSL", second = folder + "CARD2.QSL";
    tarnik::testing::write_bytes(first, "a card definition");
    Settings& s = h.state.run.settings;
    s.set_qsl_definition_text("CARD1");
    derive_key_settings(s);
    EXPECT_TRUE(run_context(h.state).protected_files.contains(first));

    fs::rename(first, second);
    s.set_qsl_definition_text("CARD2");
    derive_key_settings(s);
    const ProtectedFiles taken = run_context(h.state).protected_files;
    EXPECT_TRUE(taken.contains(second));
    fs::create_hard_link(second, h.file("ALIAS.TXT"));
    EXPECT_TRUE(taken.contains(h.file("ALIAS.TXT")));

    // Written anew beside and renamed in: a new file under the same name.
    tarnik::testing::write_bytes(folder + "CARD2.NEW", "the card definition with the call");
    fs::rename(folder + "CARD2.NEW", second);
    fs::create_hard_link(second, h.file("LATER.TXT"));
    EXPECT_TRUE(taken.contains(h.file("LATER.TXT"))) << "the set compares with the file as it is now";
    s.set_qsl_definition_text("");
    derive_key_settings(s);
}
