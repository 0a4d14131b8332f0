// The fatal error box (during and after start-up) and the device-error dialogue.
#include "app/fatal_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

#include "app/device_error_dialog.h"
#include "app/exit_path.h"
#include "app/main_loop.h"
#include "app/start_up_files.h"
#include "console/boxes.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/device_error.h"
#include "platform/file.h"
#include "startup_test_support.h"
#include "support/headless_console.h"
#include "support/pass_through_vfs.h"

using namespace tarnik;
using tarnik::testing::cells_to_utf8;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::StartUpHome;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// What the terminal showed last (the screen while the last key wait was waiting).
std::string shown(const HeadlessConsole& hc, int row, int col, int len) {
    // Reads the copy kept at the last key wait, so a box that has already been closed and its
    // cells restored can still be checked; hc.text_at and hc.attr_at read the console's own cells
    // instead.
    return cells_to_utf8(hc.terminal.shown(), row, col, len);
}

// A padded message of the box: 31 bytes of Shift-JIS after the code.
std::string box_line(int code, const char8_t* message) {
    // The padding is counted in Shift-JIS, where a double-width character is two bytes and two
    // columns, so bytes equal columns. The head is 9 columns (" No  5   " for code 5), and with
    // the 31 of the message it makes the 40 columns that the tests read from row 13. In UTF-8 the
    // same resize would give the wrong width.
    std::string sjis = tarnik::testing::sjis(message);
    sjis.resize(31, ' ');
    char head[16];
    std::snprintf(head, sizeof head, " No %2d   ", code);
    return tarnik::testing::sjis_to_utf8(head + sjis);
}

// A home with every data file open, as after start-up.
void open_station(StartUpHome& h) {
    h.make_station(3);
    // A failed ASSERT leaves this helper alone, not the calling test, which then goes on with
    // files that are not open.
    ASSERT_EQ(open_data_files(h.state).result, OpenResult::Opened);
}

}  // namespace

TEST(ErrorReportFatal, MessageTable) {
    EXPECT_EQ(tarnik::testing::sjis_to_utf8(error_message(5)), s8(u8"ファイルがオープンできません"));
    EXPECT_EQ(tarnik::testing::sjis_to_utf8(error_message(29)), s8(u8"不正なソート、又は重複"));
    // Codes without a text of their own share one general message.
    for (ErrorCode unlisted : {1, 4, 10, 24, 40, 99})
        EXPECT_EQ(tarnik::testing::sjis_to_utf8(error_message(unlisted)), s8(u8"なんらかのエラー発生")) << unlisted;
}

TEST(ErrorReportFatal, DuringStartUpAnyKeyEndsWithTheCode) {
    HeadlessConsole hc;
    StartUpHome h;
    int closed = 0;
    // The closer counts its calls, so the test sees that ending the run goes through the
    // registered closers exactly once.
    h.state.file_closers.push_back([&] { ++closed; });
    hc.type_keys({'q'});
    const FatalOutcome f = fatal_error(h.state, 5);
    EXPECT_TRUE(f.end_run);
    EXPECT_EQ(f.exit_code, 5);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(shown(hc, 13, 20, 40), box_line(5, u8"ファイルがオープンできません"));
    EXPECT_EQ(shown(hc, 14, 20, 40), s8(u8"   どれかキーを押してください。（終了） "));
    EXPECT_EQ(hc.attr_at(13, 20), 0xE5);
    EXPECT_EQ(hc.attr_at(12, 19), 0x45);
    // The frame runs from row 12, column 19 to row 15, column 60. That leaves rows 13 and 14,
    // columns 20 to 59, for the two 40-column lines read above.
    EXPECT_EQ(hc.cell(12, 19).code, ROUND_TOP_LEFT);
    EXPECT_EQ(hc.cell(15, 60).code, ROUND_BOTTOM_RIGHT);
    EXPECT_EQ(hc.bells(), 1);
}

TEST(ErrorReportFatal, AfterStartUpOnlyAOrEAnswerAndAReopensTheFiles) {
    HeadlessConsole hc;
    StartUpHome h;
    open_station(h);
    // Columns 30 to 42 of row 13 lie inside the box, so this text is overwritten while the box is
    // up and must be put back when it closes.
    put_text(30, position_word(13), "under the box");
    // 'x' and Return must be passed over and 'a' taken as the answer. If either of the first two
    // ended the wait, end_run or the texts below would differ.
    hc.type_keys({'x', KEY_RETURN, 'a'});
    const FatalOutcome f = fatal_error(h.state, 99);
    EXPECT_FALSE(f.end_run);
    EXPECT_EQ(shown(hc, 13, 20, 40), box_line(99, u8"なんらかのエラー発生"));
    EXPECT_EQ(shown(hc, 14, 20, 40), s8(u8"  選択してください。  中止<A> ・ 終了<E>"));
    // Every file is open again, the cells under the box are back.
    EXPECT_TRUE(h.state.files.qso.is_open());
    EXPECT_TRUE(h.state.files.master.is_open());
    EXPECT_TRUE(h.state.files.companion.is_open());
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) EXPECT_TRUE(h.state.files.indexes().slot[k].is_open()) << k;
    EXPECT_EQ(h.state.work_buffer.size(), WORK_BUFFER_SIZE);
    EXPECT_EQ(s8(hc.text_at(13, 30, 13)), "under the box");
}

TEST(ErrorReportFatal, EEndsAndAFailedReopenEndsWithTheCodeGiven) {
    {
        HeadlessConsole hc;
        StartUpHome h;
        open_station(h);
        // These flags start opposite to what the checks below expect, so console_taken_over
        // turning false and the function key line coming back must be the work of the ending.
        h.state.starting_up = false;
        h.state.console_taken_over = true;
        hc.console.function_key_line_shown = false;
        hc.type_keys({'e'});
        const FatalOutcome f = fatal_error(h.state, 21);
        EXPECT_TRUE(f.end_run);
        EXPECT_EQ(f.exit_code, 21);
        EXPECT_FALSE(h.state.files.qso.is_open());
        EXPECT_FALSE(h.state.console_taken_over);
        EXPECT_TRUE(hc.console.function_key_line_shown);
    }
    {
        HeadlessConsole hc;
        StartUpHome h;
        open_station(h);
        // Removing the table makes the reopening after 'a' fail. The run then ends with 22, the
        // code of the first error, and not with a code for the failed open.
        platform::posix_vfs().remove(h.state.paths.qso_table);  // the disk is gone
        hc.type_keys({'a'});
        const FatalOutcome f = fatal_error(h.state, 22);
        EXPECT_TRUE(f.end_run);
        EXPECT_EQ(f.exit_code, 22);
        EXPECT_FALSE(h.state.files.master.is_open());  // what reopened is closed again
        // The plain terminal is told the code, its message and the file that did not reopen.
        EXPECT_EQ(fatal_error_report(22),
                  std::string("ended by error 22: ") + error_message(22) + " (" + h.state.paths.qso_table + ")");

        // A fatal error box after a failed reopen names the file and what failed.
        note_failing_file(h.state.paths.qso_table, "登録件数とファイルの大きさが合いません");
        hc.type_keys({'e'});
        fatal_error(h.state, err::TABLE_SIZE_MISMATCH);
        // Row 11 is the line directly above the frame, which starts at row 12; the file and the
        // reason are shown there.
        const std::string row11 = s8(hc.text_at(11, 20, 60));
        EXPECT_NE(row11.find("TARNIK.DBS: "), std::string::npos) << row11;
        EXPECT_NE(row11.find(s8(u8"登録件数とファイル")), std::string::npos) << row11;
    }
}

// The mark "…" takes two columns. With 30 columns, "/share/tarnik/TARNIK.DBS" is 24 and fits with
// the mark at 26, while adding "/.local" would make 33. With 9 columns not even the file name fits
// whole, so its last 7 characters stay. With 7 columns, 5 bytes are left after the mark, but the
// fifth from the end is the second half of ロ, so just the 4 bytes of グ帳 are kept. A control
// character becomes "?".
TEST(ErrorReportNames, LongPathsKeepTheirLastComponentsAndNeverSplitACharacter) {
    struct Case {
        const char* path;
        std::size_t columns;
        const char8_t* shown;
    } cases[] = {
        {"/home/op/TARNIK.DBS", 40, u8"/home/op/TARNIK.DBS"},
        {"/home/operator/.local/share/tarnik/TARNIK.DBS", 30, u8"…/share/tarnik/TARNIK.DBS"},
        {"/home/operator/.local/share/tarnik/TARNIK.DBS", 14, u8"…/TARNIK.DBS"},
        {"/home/operator/.local/share/tarnik/TARNIK.DBS", 9, u8"…NIK.DBS"},
        // ログ帳 is three double-width characters: the cut never falls inside one.
        {"/srv/\x83\x8D\x83\x4F\x92\xA0", 7, u8"…グ帳"},
        {"/a/b\x1b[2J", 40, u8"/a/b?[2J"},
    };
    for (const Case& c : cases) {
        const std::string got = shown_path(c.path, c.columns);
        EXPECT_LE(got.size(), c.columns) << c.path;
        EXPECT_EQ(got, tarnik::testing::utf8_to_sjis(s8(c.shown))) << c.path;
    }
    // The third column would hold half of the double-width character, so the result is one column
    // shorter than allowed.
    EXPECT_EQ(cut_to_columns("ab\x83\x8D", 3), "ab");
}

TEST(ErrorReportFatal, TheMainLoopGoesOnAfterAWithEveryFileOpen) {
    HeadlessConsole hc;
    StartUpHome h;
    open_station(h);
    int runs = 0;
    bool open_after = false;
    h.state.dispatch['D'] = [&](AppState& s) {
        // The first run raises the error and the second records the state of the files, so
        // open_after tells what the command finds after the reopening.
        if (++runs == 1) raise_fatal(err::DB_WRITE);
        open_after = s.files.qso.is_open() && s.files.indexes().slot[0].is_open();
    };
    // 'd' raises the error, 'a' answers the box, the second 'd' runs the command again, and ESC
    // with 'y' leaves the loop.
    type(hc, {'d', 'a', 'd', KEY_ESC, 'y'});
    EXPECT_EQ(main_loop(h.state).kind, LoopEnd::Quit);
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(open_after);
}

TEST(ErrorReportFatal, AFailureCarryingItsFileNamesItOverTheBox) {
    HeadlessConsole hc;
    StartUpHome h;
    open_station(h);
    const std::string index = h.state.paths.index[2];
    h.state.dispatch['D'] = [&](AppState&) { raise_fatal(err::DB_WRITE, 0, index); };
    // No answer is scripted for the box on purpose: running out of keys leaves the loop with the
    // box still on the screen, where the rows can be read.
    type(hc, {'d'});
    EXPECT_THROW(main_loop(h.state), platform::KeyScriptExhausted);  // the box waits for A or E
    EXPECT_NE(s8(hc.row_text(11)).find(index), std::string::npos) << s8(hc.row_text(11));
    EXPECT_NE(s8(hc.row_text(13)).find("No 22"), std::string::npos) << s8(hc.row_text(13));
}

namespace {

// Writes fail with the given error a number of times, then work.
class FailingWritesVfs final : public tarnik::testing::PassThroughVfs {
public:
    int err_no = EROFS;
    // Counts down with each refused write; set it again to make later writes fail.
    int failures = 1;
    // Counts refused and successful writes alike, so a retry shows up as a second attempt.
    int attempts = 0;

private:
    struct Handle final : tarnik::testing::PassThroughHandle {
        Handle(std::unique_ptr<platform::FileHandle> i, FailingWritesVfs& o)
            : PassThroughHandle(std::move(i)), owner(o) {}
        platform::IoStatus write_at(std::uint64_t off, const void* b, std::size_t n) override {
            ++owner.attempts;
            if (owner.failures > 0) {
                --owner.failures;
                // The refused write does not reach the inner handle and reports zero bytes
                // written.
                return {owner.err_no, 0};
            }
            return PassThroughHandle::write_at(off, b, n);
        }
        // The counters belong to the file system and are shared by its handles, so it must outlive
        // them.
        FailingWritesVfs& owner;
    };
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override {
        return std::make_unique<Handle>(std::move(inner), *this);
    }
};

// Opening has to succeed, since the faults are in writing. The file is written once here, so a
// second attempt must come from the layer below.
platform::IoStatus write_once(const std::string& path) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::Create, e);
    EXPECT_TRUE(f.is_open());
    return f.write_at(0, "73", 2);
}

}  // namespace

TEST(ErrorReportDevice, ADiskErrorIsRetriedOnAnyKeyAndFailsOnEsc) {
    TempDir t;
    for (KeyCode answer : {KeyCode('r'), KEY_ESC}) {
        HeadlessConsole hc;
        put_text(4, position_word(3), std::string(36, 'z'));
        // The order matters: the device-error layer is installed over the faulty file system and
        // retries through it. The scoped objects are undone in reverse order. Building them anew
        // for each answer starts the counts at one failure and no attempts.
        FailingWritesVfs faults;
        platform::ScopedVfs use_faults(faults);
        platform::ScopedDeviceErrorVfs layer;
        platform::ScopedDeviceErrorHandler dialogue(device_error_dialog);
        hc.type_keys({answer});
        const platform::IoStatus st = write_once(t.file("LOG.TXT"));
        // By now the dialogue is closed, so its lines are taken from the last key wait, while the
        // restored 'z' cells are read from the console below.
        EXPECT_EQ(shown(hc, 4, 7, 27), s8(u8"C: 書込み禁止のディスクです"));
        EXPECT_EQ(shown(hc, 5, 7, 29), s8(u8"[ESC]中止 ・ 他のキーで再試行"));
        EXPECT_EQ(hc.terminal.shown().at(3, 5).attr, 0xE5);
        EXPECT_EQ(hc.terminal.shown().at(4, 7).attr, 0xE1);
        EXPECT_EQ(s8(hc.text_at(3, 4, 36)), std::string(36, 'z'));  // the cells come back
        if (answer == KEY_ESC) {
            EXPECT_EQ(st.err, EROFS);
            EXPECT_EQ(faults.attempts, 1);
        } else {
            EXPECT_TRUE(st.ok());
            EXPECT_EQ(faults.attempts, 2);
        }
    }
}

TEST(ErrorReportDevice, WithoutAHandlerOrForOtherErrorsNothingIsAsked) {
    TempDir t;
    HeadlessConsole hc;
    FailingWritesVfs faults;
    platform::ScopedVfs use_faults(faults);
    platform::ScopedDeviceErrorVfs layer;
    EXPECT_EQ(write_once(t.file("A.TXT")).err, EROFS);  // no handler: fails at once (no key read)
    platform::ScopedDeviceErrorHandler dialogue(device_error_dialog);
    // The first write used up the single failure, so it is set again; otherwise the second write
    // would succeed and prove nothing.
    faults.failures = 1;
    faults.err_no = EBADF;  // not a device error
    EXPECT_EQ(write_once(t.file("B.TXT")).err, EBADF);
}

TEST(ErrorReportDevice, DriveLetterAndMessageFollowTheError) {
    ::setenv("TARNIK_DRIVE_B", "/srv/floppy", 1);
    EXPECT_EQ(drive_letter_of("/srv/floppy/BAK0001.TXT"), 'B');
    // The folder of drive B must match as a whole path component: "/srv/floppyx" merely begins
    // with the same letters and falls to C.
    EXPECT_EQ(drive_letter_of("/srv/floppyx/A"), 'C');
    ::unsetenv("TARNIK_DRIVE_B");
    using platform::DeviceOperation;
    EXPECT_EQ(platform::dos_device_error_code({ENOSPC, DeviceOperation::Write, "", true}), 10);
    EXPECT_EQ(platform::dos_device_error_code({EIO, DeviceOperation::Read, "", true}), 11);
    EXPECT_EQ(platform::dos_device_error_code({ENXIO, DeviceOperation::Open, "", true}), 2);
    EXPECT_EQ(tarnik::testing::sjis_to_utf8(device_error_message(10)), s8(u8"書込みに失敗しました"));
}

TEST(ErrorReportDevice, ADeviceOtherThanADiskAbandonsTheOperationAndTheMenuComesBack) {
    HeadlessConsole hc;
    StartUpHome h;
    open_station(h);
    platform::ScopedDeviceErrorHandler dialogue(device_error_dialog);
    int runs = 0;
    h.state.dispatch['P'] = [&](AppState&) {
        ++runs;
        // The last value, false, marks a device that is not a disk. Even though a key other than
        // ESC is pressed, the call does not return to the command; control goes back to the main
        // loop, which then takes ESC and 'y'.
        platform::report_device_error({0, platform::DeviceOperation::Write, "", false});
        ADD_FAILURE() << "the printing goes on";
    };
    type(hc, {'p', ' ', KEY_ESC, 'y'});
    EXPECT_EQ(main_loop(h.state).kind, LoopEnd::Quit);
    EXPECT_EQ(runs, 1);
    // Unlike a fatal error, the abandoned operation leaves the data files open with no A or E to
    // answer.
    EXPECT_TRUE(h.state.files.qso.is_open());
}
