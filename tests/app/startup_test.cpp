// Start-up as a whole: the definition file before the command line, the caution notice, the
// folders of the drive letters and the lock on the QSO table.
#include "app/start_up.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_loop.h"
#include "app/run_state.h"
#include "app/start_up_files.h"
#include "app/start_up_notice.h"
#include "console/key_codes.h"
#include "platform/file_lock.h"
#include "startup_test_support.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::StartUpHome;

namespace {

// A u8 literal is made of char8_t in C++20, so it neither compares with nor joins a std::string.
// Both overloads carry the UTF-8 bytes over unchanged, which lets screen text and expected text
// meet as plain strings.
std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The process environment of a start from this home folder.
HomeEnvironment home_env(const std::string& home) {
    // The static string keeps the pointer returned by the lookup valid after this function has
    // ended, and lets the lambda do without a capture. There is one such string for all callers,
    // so a second call also changes what an earlier environment answers.
    static std::string h;
    h = home;
    HomeEnvironment env;
    env.getenv = [](const char* name) -> const char* {
        // Every other variable reads as unset, so a start made from this environment doesn't
        // depend on the machine's own settings.
        return std::string(name) == "TARNIK_HOME" ? h.c_str() : nullptr;
    };
    return env;
}

// Runs only the preparation step. Both streams go to one temporary file, which vanishes when it is
// closed, so nothing is printed among the test results.
Preparation prepare(AppState& s, const std::vector<std::string>& argv) {
    std::FILE* sink = std::tmpfile();
    Preparation p = prepare_start_up(s, argv, home_env(s.home), sink, sink);
    std::fclose(sink);
    return p;
}

}  // namespace

TEST(StartupDefinitionFile, TheCommandLineWinsAndAFaultyLineEndsTheStartWithCode99) {
    {
        HeadlessConsole hc;
        StartUpHome h;
        tarnik::testing::write_bytes(h.file("TARNIK.DEF"), "d=C:\\FROMDEF\r\nm\r\n");
        // A fresh state is used instead of h.state, which already has its paths and key table
        // filled in. What the checks see must then come from the preparation itself.
        AppState s;
        s.home = h.dir.path();
        ASSERT_TRUE(prepare(s, {"tarnik", "-d/srv/cmd/LOG"}).run_session);
        EXPECT_EQ(s.paths.qso_table, "/srv/cmd/LOG.DBS");
        // The command line names only -d, so the m of the definition file still holds. Options are
        // merged one by one: the path is replaced and the monochrome switch stays.
        EXPECT_TRUE(s.options.monochrome);
    }
    {
        HeadlessConsole hc;
        StartUpHome h;
        tarnik::testing::write_bytes(h.file("TARNIK.DEF"), "X=1\r\n");
        AppState s;
        s.home = h.dir.path();
        const Preparation p = prepare(s, {"tarnik", "-m"});
        // A faulty definition file doesn't stop the preparation. The error travels in
        // deferred_error until start_session, which has a console to show it on.
        ASSERT_TRUE(p.run_session);
        EXPECT_EQ(p.deferred_error, err::DEFINITION_FILE);
        EXPECT_FALSE(s.options.monochrome);  // the command line was not applied
        type(hc, {' '});
        const SessionEnd end = start_session(s, p);
        EXPECT_EQ(end.exit_code, 99);
        EXPECT_TRUE(end.fatal);
        // A find result of 0 means that the message begins exactly at column 20, not merely that
        // it is somewhere in the row.
        EXPECT_EQ(s8(hc.text_at(11, 20, 60)).find(h.file("TARNIK.DEF") + s8(u8" の記述ミス")), 0u);
        EXPECT_NE(s8(hc.text_at(13, 20, 40)).find(s8(u8"なんらかのエラー発生")), std::string::npos);
    }
}

TEST(StartupCautionNotice, TwentyThreeLinesThatFitTheScreen) {
    EXPECT_EQ(tarnik::testing::sjis_to_utf8(CAUTION_NOTICE[0]),
              s8(u8"  ※ -V, -W, -E オプションについてお願い（Ver3.41i）※"));
    EXPECT_EQ(std::string(CAUTION_NOTICE[1]), " ");
    EXPECT_EQ(tarnik::testing::sjis_to_utf8(CAUTION_NOTICE[22]),
              s8(u8"  以上、同意いただける方は、リターンキーを押してください。"));
    for (const char* line : CAUTION_NOTICE) {
        std::string bytes = line;
        // BEL sounds but takes no cell, so it is removed before the width is counted.
        std::erase(bytes, '\a');
        EXPECT_LE(bytes.size(), 80u) << tarnik::testing::sjis_to_utf8(line);  // one byte per cell in Shift-JIS
    }
}

TEST(StartupCautionNotice, NamedReferenceSetsAskForReturnBeforeTheMenu) {
    // Each answer gets its own console and home, so keys left unread by the refusal can't reach
    // the next round.
    for (KeyCode answer : {KEY_RETURN, KeyCode('n')}) {
        HeadlessConsole hc;
        StartUpHome h;
        h.make_station(0);
        tarnik::testing::write_bytes(h.file("W.TXT"), "1W LIST\r\n'JA1ABC SATO\r\n");  // drive C: is the home folder
        h.state.options.reference_w = {true, "C:\\W.TXT", false};
        std::string ran;
        h.state.dispatch['A'] = [&](AppState&) { ran += 'A'; };  // what Return would choose on the menu
        h.state.dispatch['H'] = [&](AppState&) { ran += 'H'; };
        // After Return the menu gets h, then Escape and y to leave, so ran is "H". If the notice
        // were not shown, Return would reach the menu first and ran would be "AH". After n, the
        // remaining keys must have no effect.
        type(hc, {answer, 'h', KEY_ESC, 'y'});
        const SessionEnd end = start_session(h.state);
        EXPECT_EQ(end.exit_code, 0);
        // Expected for both answers, so the flag is set even when the notice is refused.
        EXPECT_EQ(h.state.options.reference_flags, REFERENCE_W);
        // Return accepts the notice and the menu follows; any other key ends the run through
        // the exit path before the menu.
        EXPECT_EQ(ran, answer == KEY_RETURN ? "H" : "") << answer;
        EXPECT_FALSE(h.state.files.qso.is_open());
    }
}

TEST(StartupCautionNotice, AReferenceSetThatDoesNotLoadEndsTheStartWithCode5) {
    HeadlessConsole hc;
    StartUpHome h;
    h.make_station(0);
    h.state.options.reference_v = {true, "C:\\V.TXT", false};
    // The loader is replaced by one that fails with 1. The exit code checked below is 5, so the
    // loader's own number must not be passed on.
    h.state.load_reference = [](AppState&, char, const ReferenceRequest&) -> ErrorCode { return 1; };
    type(hc, {' '});
    const SessionEnd end = start_session(h.state);
    EXPECT_EQ(end.exit_code, 5);
    EXPECT_EQ(s8(hc.text_at(11, 20, 8)), "C:\\V.TXT");
    EXPECT_EQ(hc.attr_at(11, 20), 0xE1);
}

// The steps share the process environment, and each relies on the variables left by the one
// before. Their order can't be changed freely.
TEST(StartupDrives, LettersMapToFoldersWithWorkingDefaults) {
    ::setenv("TMPDIR", "/var/tmp/op", 1);
    ::unsetenv("TARNIK_DRIVE_C");
    // With no folder set for the letter, the role decides: work files go to TMPDIR, output to the
    // home folder passed in.
    EXPECT_EQ(drive_folder('C', DriveRole::Work, "/home/op/tarnik"), "/var/tmp/op");
    EXPECT_EQ(drive_folder('C', DriveRole::Output, "/home/op/tarnik"), "/home/op/tarnik");
    ::setenv("TARNIK_DRIVE_C", "/mnt/c/", 1);
    // A folder set for the letter comes before TMPDIR, the case of the letter doesn't matter, and
    // the closing slash is dropped.
    EXPECT_EQ(drive_folder('c', DriveRole::Work, "/h"), "/mnt/c");
    EXPECT_EQ(drive_folder('C', DriveRole::Output, "/h"), "/mnt/c");
    EXPECT_EQ(drive_folder('*', DriveRole::Output, "/h"), "/h");  // a byte that is no letter
    ::setenv("TARNIK_DRIVE_C", "relative", 1);                    // only absolute folders count
    EXPECT_EQ(drive_folder('C', DriveRole::Output, "/h"), "/h");
    ::unsetenv("TARNIK_DRIVE_C");
    ::unsetenv("TMPDIR");
    EXPECT_EQ(drive_folder('A', DriveRole::Work, "/h"), "/tmp");
}

TEST(StartupLock, HeldOnTheFileAndTakenAgainWhenTheFileIsReplaced) {
    TempDir t;
    tarnik::testing::write_bytes(t.file("TARNIK.DBS"), "log");
    // Two objects stand for two running programs. The lock must therefore conflict inside one
    // process, which ordinary POSIX record locks, owned by the process, would not do.
    platform::FileLock mine, other;
    EXPECT_EQ(mine.acquire(t.file("tarnik.dbs")), platform::LockResult::Locked);  // any case of the name
    EXPECT_EQ(other.acquire(t.file("TARNIK.DBS")), platform::LockResult::HeldElsewhere);
    EXPECT_EQ(mine.acquire(t.file("TARNIK.DBS")), platform::LockResult::Locked);  // kept, not taken twice

    tarnik::testing::write_bytes(t.file("NEW.DBS"), "sorted log");
    // The rename puts a different file under the old name. The lock stays with the file that was
    // opened, so covers must say no although the path is the same.
    ASSERT_EQ(std::rename(t.file("NEW.DBS").c_str(), t.file("TARNIK.DBS").c_str()), 0);
    EXPECT_FALSE(mine.covers(t.file("TARNIK.DBS")));
    EXPECT_EQ(mine.acquire(t.file("TARNIK.DBS")), platform::LockResult::Locked);
    // Shows that the second acquire moved the lock to the new file; a lock still on the replaced
    // file would let the other object in.
    EXPECT_EQ(other.acquire(t.file("TARNIK.DBS")), platform::LockResult::HeldElsewhere);
    mine.release();
    EXPECT_EQ(other.acquire(t.file("TARNIK.DBS")), platform::LockResult::Locked);
    // A missing file gives a result of its own, so a caller can tell it from a table in use
    // elsewhere.
    EXPECT_EQ(mine.acquire(t.file("MISSING.DBS")), platform::LockResult::Unavailable);
}
