#include <gtest/gtest.h>

#include "awards/wkd_cfm_marks.h"
#include "awards/wkd_cfm_screen.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::master_entry;
using testing::Qso;

const std::string BLANK(15, ' ');
// Band 2 (7 MHz) at the given level.
std::string on_7(char level) {
    std::string s = BLANK;
    s[2] = level;
    return s;
}

std::vector<MasterRecord> small_master() {
    return {
        master_entry("1001", '4'),                        // city
        master_entry("100105", '6'),                      // one of its wards
        master_entry("10010", '5'),                       // county
        master_entry("10010A", '7'),                      // one of its towns
        master_entry("500A", '3'),                        // a DX entity
        master_entry("500B", '3', std::string(15, '-')),  // its prefix entry, struck out
        master_entry("1002", '4'),
        master_entry("100201", '6', std::string(15, '-')),  // a ward struck out
    };
}

class MarksTest : public ::testing::Test {
protected:
    AwardsLog log{small_master(), std::vector<Qso>{}};
    MarksFiles m{log.master, log.slots.slot[2]};
    int apply(const Qso& q) { return apply_qso_to_marks(m, testing::qso_record(q)); }
};

TEST_F(MarksTest, ConfirmedWardRaisesItselfAndItsCityOnlyOnce) {
    EXPECT_EQ(apply({.code = "100105", .freq = "7.050", .rcv = '*'}), 2);
    EXPECT_EQ(log.marks_of("100105"), on_7('C'));
    EXPECT_EQ(log.marks_of("1001"), on_7('C'));
    // Confirmed only: the Wkd bits stay clear.
    std::uint8_t data[MASTER_DATA_LENGTH];
    ASSERT_EQ(dbf_read(log.master, 2, data), err::OK);
    MasterRecord r;
    master_unpack(data, r);
    EXPECT_EQ(r.marks.wkd, 0);
    EXPECT_EQ(r.marks.cfm, 1 << 2);
    // A second, unconfirmed QSO changes nothing and does not visit the city.
    EXPECT_EQ(apply({.code = "100105", .freq = "7.010"}), 0);
}

TEST_F(MarksTest, TownRaisesItsCounty) {
    EXPECT_EQ(apply({.code = "10010A", .freq = "14.200"}), 2);
    std::string w = BLANK;
    w[4] = 'W';
    EXPECT_EQ(log.marks_of("10010A"), w);
    EXPECT_EQ(log.marks_of("10010"), w);
    EXPECT_EQ(log.marks_of("1001"), BLANK);  // the parent's parent is never visited
}

TEST_F(MarksTest, ConfirmationOnlyWithTheRcvMarkAndNeverLowered) {
    apply({.code = "1002", .freq = "7.050"});
    EXPECT_EQ(log.marks_of("1002"), on_7('W'));
    apply({.code = "1002", .freq = "7.050", .rcv = 'J'});
    EXPECT_EQ(log.marks_of("1002"), on_7('C'));
    EXPECT_EQ(apply({.code = "1002", .freq = "7.050"}), 0);
    EXPECT_EQ(log.marks_of("1002"), on_7('C'));
}

TEST_F(MarksTest, DxQsoCountsForTheEntityAndNeverForItsStruckOutPrefixEntry) {
    EXPECT_EQ(apply({.call = "CF3AA", .code = "500A", .freq = "21.200"}), 1);
    std::string w = BLANK;
    w[6] = 'W';
    EXPECT_EQ(log.marks_of("500A"), w);
    EXPECT_EQ(apply({.call = "CF3AA", .code = "500B", .freq = "21.200"}), 0);
    EXPECT_EQ(log.marks_of("500B"), std::string(15, '-'));
}

TEST_F(MarksTest, QsosPassedOver) {
    struct Case {
        const char* what;
        Qso q;
    } cases[] = {
        {"route P", {.code = "1002", .route = 'P'}},
        {"blank code", {.code = "  02"}},
        {"no band", {.code = "1002", .freq = "135"}},
        {"not in the master", {.code = "9999"}},
        {"struck-out ward, its city untouched", {.code = "100201"}},
    };
    for (const Case& c : cases) EXPECT_EQ(apply(c.q), 0) << c.what;
    EXPECT_EQ(log.marks_of("1002"), BLANK);
}

TEST(MarksStart, StartNumberAndStoredText) {
    EXPECT_EQ(marks_start_number("9999  ", 1234), 1234u);
    EXPECT_EQ(marks_start_number("0     ", 1234), 1u);
    EXPECT_EQ(marks_start_number("      ", 1234), 1u);
    EXPECT_EQ(marks_start_number("-5    ", 1234), 1u);
    EXPECT_EQ(marks_start_number("17    ", 1234), 17u);
    EXPECT_EQ(last_counted_text(1235), "1234  ");
}

class PassTest : public ::testing::Test {
protected:
    AwardsLog log{small_master(), std::vector<Qso>{{.code = "1001", .freq = "3.500"},
                                                   {.code = "100105", .freq = "7.050", .rcv = '*'},
                                                   {.code = "10010A", .freq = "14.200"},
                                                   {.code = "1002", .freq = "28.500"}}};
    MarksFiles m{log.master, log.slots.slot[2]};
};

TEST_F(PassTest, FromAStartNumberAndStoppedMidway) {
    EXPECT_EQ(check_log_for_marks(m, log.qso, 3), 5u);  // records 3 and 4
    EXPECT_EQ(log.marks_of("1001"), BLANK);
    EXPECT_NE(log.marks_of("10010A"), BLANK);
    int polls = 0;
    MarksPass stop_after_two;
    stop_after_two.stop_requested = [&] { return ++polls > 2; };
    EXPECT_EQ(check_log_for_marks(m, log.qso, 1, stop_after_two), 3u);
    EXPECT_EQ(log.marks_of("1001")[1], 'W');
    EXPECT_EQ(log.marks_of("100105"), on_7('C'));
}

// A pass killed after a ward's city was written but before the ward itself: the next pass
// over the same records raises the ward and ends with the marks of one whole pass.
TEST_F(PassTest, RepeatedAfterAKillBetweenTheTwoWritesGivesTheMarksOfOnePass) {
    check_log_for_marks(m, log.qso, 1);
    std::vector<std::string> after;
    for (const char* c : {"1001", "100105", "10010", "10010A", "1002"}) after.push_back(log.marks_of(c));
    ASSERT_EQ(master_write_marks(log.master, 2, BandMarks{}), err::OK);  // the ward's own write lost
    check_log_for_marks(m, log.qso, 1);
    int i = 0;
    for (const char* c : {"1001", "100105", "10010", "10010A", "1002"}) EXPECT_EQ(log.marks_of(c), after[i++]) << c;
}

TEST_F(PassTest, ScreenRunsThePassStoresTheStartAndShowsTheCounts) {
    testing::HeadlessConsole hc;
    std::string stored;
    log.settings.last_counted_record = "2     ";
    log.settings.store_last_counted = [&](const std::string& t) { stored = t; };
    hc.push_keys({KEY_RETURN});
    // The pass polls the keyboard once per record: what is typed later comes after it.
    for (int i = 0; i < 4; ++i) hc.push_idle();
    hc.type_keys({'0'});                          // all six kinds in a row
    for (int i = 0; i < 20; ++i) hc.push_idle();  // the counts poll once per entry
    hc.type_keys({KEY_ESC});
    wkd_cfm_count_screen(log.files, log.settings);
    EXPECT_EQ(stored, "4     ");
    EXPECT_EQ(log.marks_of("1001"), on_7('C'));  // through its ward; record 1 was before the start
    EXPECT_EQ(log.marks_of("1002")[8], 'W');
}

TEST_F(PassTest, EscDuringThePassKeepsWhatWasDoneAndStoresTheLastRecordTakenIn) {
    testing::HeadlessConsole hc;
    std::string stored;
    log.settings.last_counted_record = "1     ";
    log.settings.store_last_counted = [&](const std::string& t) { stored = t; };
    hc.push_keys({KEY_RETURN});
    hc.push_idle();           // the poll before record 1 finds nothing
    hc.push_keys({KEY_ESC});  // the one before record 2 finds ESC
    for (int i = 0; i < 3; ++i) hc.push_idle();
    hc.type_keys({KEY_ESC});  // leaves the counts
    wkd_cfm_count_screen(log.files, log.settings);
    EXPECT_EQ(stored, "1     ");
    EXPECT_EQ(log.marks_of("1001")[1], 'W');
    EXPECT_EQ(log.marks_of("100105"), BLANK);
    EXPECT_EQ(log.settings.last_counted_record, "1     ");
}

TEST_F(PassTest, CountsShownPerKindAndBand) {
    check_log_for_marks(m, log.qso, 1);
    testing::HeadlessConsole hc;
    hc.push_keys({KEY_F10});  // no check
    hc.type_keys({'2'});
    for (int i = 0; i < 4; ++i) hc.push_idle();  // the count polls once per entry
    hc.type_keys({KEY_ESC});
    struct Capture {
        std::u8string row_7, row_13;
    } seen;
    hc.console.idle_hook = [&] {
        seen.row_7 = hc.text_at(5 + 2, 18, 11);
        seen.row_13 = hc.text_at(5 + 8, 18, 11);
    };
    wkd_cfm_count_screen(log.files, log.settings);
    // Cities: 1001 confirmed on 7 (through its ward) and worked on 3.5, 1002 worked on 28.
    EXPECT_EQ(seen.row_7, u8"    1/1    ");
    EXPECT_EQ(seen.row_13, u8"    1/0    ");
}

}  // namespace
}  // namespace tarnik

#include <cerrno>

#include "support/pass_through_vfs.h"

namespace tarnik {
namespace {

// Watches the 4-byte mark writes to the master file: their order, and (when armed) a failure
// after the first `allowed` of them, as a kill would leave the file.
class MarkWrites final : public testing::PassThroughVfs {
public:
    std::vector<std::uint64_t> offsets;
    int allowed = 1 << 30;

protected:
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override {
        struct Handle final : testing::PassThroughHandle {
            Handle(std::unique_ptr<platform::FileHandle> in, MarkWrites& w) : PassThroughHandle(std::move(in)), w_(w) {}
            platform::IoStatus write_at(std::uint64_t off, const void* buf, std::size_t len) override {
                if (len == 4) {
                    if (static_cast<int>(w_.offsets.size()) >= w_.allowed) return {EIO, 0};
                    w_.offsets.push_back(off);
                }
                return PassThroughHandle::write_at(off, buf, len);
            }
            MarkWrites& w_;
        };
        return std::make_unique<Handle>(std::move(inner), *this);
    }
};

TEST(PassWrites, CitiesAndCountiesReachTheFileFirstSoAKillNeverStrandsAParent) {
    MarkWrites writes;
    platform::ScopedVfs scoped(writes);
    // Ward and town first in the log, their city and county records after them in the file.
    AwardsLog log({master_entry("100105", '6'), master_entry("10010A", '7'), master_entry("1001", '4'),
                   master_entry("10010", '5')},
                  std::vector<Qso>{{.code = "100105", .freq = "7.050"}, {.code = "10010A", .freq = "7.050"}});
    MarksFiles m{log.master, log.slots.slot[2]};
    const auto record_of = [&](std::uint64_t off) {
        return static_cast<std::uint32_t>((off - log.master.header.header_length) / MASTER_RECORD_LENGTH + 1);
    };
    writes.offsets.clear();
    writes.allowed = 1;  // the pass is killed after its first mark write
    EXPECT_THROW(check_log_for_marks(m, log.qso, 1), FatalError);
    ASSERT_EQ(writes.offsets.size(), 1u);
    EXPECT_GE(record_of(writes.offsets[0]), 3u);  // a city or county, not a ward or town

    writes.offsets.clear();
    writes.allowed = 1 << 30;
    check_log_for_marks(m, log.qso, 1);  // the next pass, from the same start
    for (const char* code : {"100105", "10010A", "1001", "10010"}) EXPECT_EQ(log.marks_of(code), on_7('W')) << code;
    std::vector<std::uint32_t> order;
    for (std::uint64_t off : writes.offsets) order.push_back(record_of(off));
    // Three marks were missing; the county's and the city's writes precede the ward's and town's.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_GE(order[0], 3u);
}

}  // namespace
}  // namespace tarnik
