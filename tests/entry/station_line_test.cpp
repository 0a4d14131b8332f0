/*
 * Checks the line of text made from a station's form fields and the way it is appended to a file.
 * station_line_text() is tried on its own, while write_station_line() and append_station_line()
 * work on the file system the fixture puts in place, which can be told to fail. Keys are queued
 * before the call that reads them, and the bell count shows whether a written line was confirmed.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "entry/entry_state.h"
#include "entry/station_line.h"
#include "platform/fault_vfs.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

EntryForm station() {
    EntryForm f;
    f.set(form::CALLSIGN, "JA1ABCD");
    f.set(form::NAME, "太郎");
    f.set(form::CODE, "100105");
    f.set(form::QTH, "千代田区");
    f.set(form::REMARKS1, "NOT WRITTEN");
    f.set(form::REMARKS2, "QRP 5W");
    f.set(form::FREQ, "7.025");
    return f;
}

// The call sign gives six characters, so the D of JA1ABCD is dropped. The name's 4 bytes get 8
// blanks to fill 12, and the 8 bytes of QTH get 20 to fill 28. REMARKS1 and FREQ do not appear.
TEST(StationLine, FieldsAtTheirWidthsWithTheTrailingBlanksRemoved) {
    // Shift-JIS bytes: the name and QTH are double-byte characters.
    const std::string expected = std::string("'JA1ABC") + "\x91\xbe\x98\x59" + std::string(8, ' ') + "100105" +
                                 "\x90\xe7\x91\xe3\x93\x63\x8b\xe6" + std::string(20, ' ') + "QRP 5W";
    EXPECT_EQ(station_line_text(station()), expected);

    EntryForm f = station();
    f.set(form::REMARKS2, "");
    f.set(form::QTH, "");
    EXPECT_EQ(station_line_text(f), "'JA1ABC\x91\xbe\x98\x59        100105");
    EXPECT_EQ(station_line_text(EntryForm{}), "'");
    // A control byte in a field cannot split the station over two lines.
    f.set(form::NAME, "A\r\nB");
    // Position 7 is where the name begins, after the apostrophe and six call-sign characters. CR
    // and LF each turn into one blank, so the width stays the same.
    EXPECT_EQ(station_line_text(f).substr(7, 4), "A  B");
}

class StationLineFileTest : public ::testing::Test {
protected:
    void SetUp() override { reset_entry_state(); }
    std::string file() {
        std::vector<std::uint8_t> bytes;
        // Keeps a file that was never created apart from an empty one.
        if (!vfs.get(STATION_LINE_FILE, bytes)) return "(none)";
        return std::string(bytes.begin(), bytes.end());
    }
    platform::FaultVfs vfs;
    // Declared after vfs because it refers to it, and so destroyed first.
    platform::ScopedVfs use_vfs{vfs};
    testing::HeadlessConsole hc;
};

TEST_F(StationLineFileTest, LinesAreAppendedWithCrLfAndTheFileIsCreated) {
    vfs.put("other.txt", {});
    EXPECT_TRUE(write_station_line(STATION_LINE_FILE, station()));
    EntryForm second;
    second.set(form::CALLSIGN, "JR2XYZ");
    second.set(form::NAME, "HANAKO");
    EXPECT_TRUE(write_station_line(STATION_LINE_FILE, second));
    EXPECT_EQ(file(), station_line_text(station()) + "\r\n'JR2XYZHANAKO\r\n");
}

TEST_F(StationLineFileTest, OnlyAnExclamationMarkAfterShiftF1WritesTheLine) {
    entry_state().form = station();
    hc.push_key('1');
    append_station_line();
    EXPECT_EQ(file(), "(none)");
    EXPECT_EQ(hc.bells(), 0);

    hc.push_key('!');
    append_station_line();
    EXPECT_EQ(file(), station_line_text(station()) + "\r\n");
    EXPECT_EQ(hc.bells(), 1) << "the confirmation";
}

TEST_F(StationLineFileTest, FileThatCannotBeWrittenIsPassedOverQuietly) {
    vfs.put(STATION_LINE_FILE, std::vector<std::uint8_t>{'x'});
    vfs.fail(platform::FaultOp::Write, 1, ENOSPC, true);
    entry_state().form = station();
    hc.push_key('!');
    append_station_line();
    EXPECT_EQ(file(), "x");
    EXPECT_EQ(hc.bells(), 0) << "no confirmation for a line not written";

    // The write fault is cleared first, so that the failure below comes from the open alone.
    vfs.clear_faults();
    vfs.fail(platform::FaultOp::Open, 1, EACCES, true);
    EXPECT_FALSE(write_station_line(STATION_LINE_FILE, station()));
}

}  // namespace
}  // namespace tarnik
