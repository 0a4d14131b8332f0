/*
 * Checks how QSOs are assigned to call areas and counted by area and band. Small tables of cases
 * fix the area rules and the number format. A generated log is then counted twice, by count_areas
 * and by a plain map filled here from the same records, and the two must agree in all ten areas
 * and 16 counters. The last test runs the screen on a handful of QSOs and reads the figures back
 * from the console cells.
 */
#include <gtest/gtest.h>

#include <map>

#include "awards/area_count.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "support/headless_console.h"
#include "support/synthetic_log.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::Qso;
using testing::qso_record;

// Prefixes that belong to area 1 whatever digit follows them, separated by blanks and padded to
// 128 bytes.
const std::string AREA1_LIST = [] {
    std::string s = "7K 7L 7M 7N 8J1";
    s.resize(128, ' ');
    return s;
}();

TEST(QsoArea, SuffixListAndCallSign) {
    struct Case {
        std::string call, potbl;
        char area;
    } cases[] = {
        {"JA1ABC", "3  ", '3'},                          // a one-digit suffix
        {"JA1ABC", "JD1", '1'},                          // second character not blank, third a digit
        {"JA1ABC", "   ", '1'},                          // the call's third character
        {"JH8XYZ", "   ", '8'}, {"7K3ABC", "   ", '1'},  // in the area-1 list whatever its digit
        {"8J1RL", "   ", '1'},  {"W1AW", "   ", 0},      // no digit third
        {"JA1ABC", "P  ", '1'},                          // a suffix that is no area falls through to the call
    };
    // The sources are tried in order: the suffix, then the area-1 list, then the call's own digit.
    // JA1ABC with suffix 3 is therefore area 3, and 7K3ABC is area 1 despite its 3.
    for (const Case& c : cases)
        EXPECT_EQ(qso_area(qso_record({.call = c.call, .potbl = c.potbl}), AREA1_LIST), c.area)
            << c.call << "/" << c.potbl;
}

TEST(AreaCounts, FiveColumnsKeepTheirWidth) {
    EXPECT_EQ(five_columns(7), "    7");
    EXPECT_EQ(five_columns(99999), "99999");
    // Too wide for five columns, so the number is cut to thousands without rounding: 1234567
    // becomes 1234 and a k.
    EXPECT_EQ(five_columns(1234567), "1234k");
}

// The counts of a synthetic log against a count made here straight from the generated QSOs.
TEST(AreaCounts, SyntheticLogAgainstAnIndependentCount) {
    std::vector<QsoRecord> records;
    for (const auto& s : synthetic::generate_qsos(3000, 17)) records.push_back(s.record);
    AwardsLog log(std::vector<MasterRecord>{}, records);
    AreaCounts counts;
    ASSERT_TRUE(count_areas(log.qso, AREA1_LIST, counts));

    std::map<std::pair<char, int>, std::uint32_t> expected;  // (area, band or 15) -> QSOs
    // Keyed by the first six characters of the call, so a longer call falls together with its
    // six-character form.
    std::map<std::string, int> calls;
    for (const QsoRecord& r : records) {
        calls[std::string(r.calls.data(), 6)] = 1;
        // A record with this bit set stays out of the table, but its call was entered above
        // because the station count covers it too.
        if (r.time[1] >= 0x80) continue;
        const std::string call(r.calls.data(), 6), s(r.potbl.data(), 3);
        char area = 0;
        if (s[0] >= '0' && s[0] <= '9' && s.substr(1) == "  ") area = s[0];
        else if (s[1] != ' ' && s[2] >= '0' && s[2] <= '9') area = s[2];
        else if (AREA1_LIST.find(call.substr(0, 3)) != std::string::npos ||
                 AREA1_LIST.find(call.substr(0, 2)) != std::string::npos)
            area = '1';
        else if (call[2] >= '0' && call[2] <= '9') area = call[2];
        if (!area) continue;
        const std::string f = freq_text(r.freq.data(), 4);
        // The first matching prefix wins, so longer ones must stand before the shorter ones they
        // begin with: 144 before 14, and "24." before 24. A text of 24.9 gives band 7, while 2425
        // gives band 13.
        static const std::pair<const char*, int> bands[] = {
            {"1.", 0},  {"3.", 1}, {"7", 2},   {"10", 3},  {"144", 10}, {"145", 10}, {"14", 4},  {"18", 5},
            {"12", 12}, {"21", 6}, {"24.", 7}, {"24 ", 7}, {"24", 13},  {"28", 8},   {"29", 8},  {"50", 9},
            {"51", 9},  {"52", 9}, {"53", 9},  {"54", 9},  {"55", 9},   {"56", 14},  {"57", 14}, {"43", 11}};
        for (const auto& [prefix, band] : bands) {
            if (f.rfind(prefix, 0) == 0) {
                ++expected[{area, band}];
                break;
            }
        }
        // Counted even when no prefix matched, so an area's total can be larger than the sum of
        // its bands.
        ++expected[{area, AREA_TOTAL}];
    }
    std::uint32_t total = 0;
    for (int a = 0; a < 10; ++a)
        for (int j = 0; j < 16; ++j) {
            // The map holds only combinations that occurred; a missing key stands for a count of
            // zero.
            const auto it = expected.find({static_cast<char>('0' + a), j});
            EXPECT_EQ(counts[a][j], it == expected.end() ? 0u : it->second) << "area " << a << " counter " << j;
            if (j == AREA_TOTAL) total += counts[a][j];
        }
    // Guards against a hollow pass, as two empty counts would agree as well.
    EXPECT_GT(total, 1000u);
    std::uint32_t stations = 0;
    ASSERT_TRUE(count_stations(log.slots.slot[0], stations));
    EXPECT_EQ(stations, calls.size());
}

TEST(AreaCounts, ScreenShowsTheTableAndTheStations) {
    AwardsLog log(std::vector<MasterRecord>{},
                  std::vector<Qso>{
                      {.call = "JA1ABC", .freq = "7.050"},
                      {.call = "JA1ABC", .freq = "144.20"},
                      {.call = "JA1ABC", .freq = "135", .potbl = "1  "},  // no band: the total only
                      {.call = "JA1ABCD", .freq = "7.050", .potbl = "3  "},
                      {.call = "JR0XYZ", .freq = "7.050"},
                      {.call = "JR0XYZ", .freq = "7.050", .utc = true},  // UTC: not in the table
                      {.call = "K1ABC", .freq = "14.200", .utc = true},
                  });
    testing::HeadlessConsole hc;
    hc.type_keys({'Y'});
    for (int i = 0; i < 20; ++i) hc.push_idle();  // both passes poll once per step
    hc.type_keys({' '});
    std::u8string area1_7, area1_total, area3_7, area0_7, area0_total, result;
    hc.console.idle_hook = [&] {
        // Areas are six columns apart, from area 1 at column 21 to area 0 in the tenth place at 21
        // + 9 * 6 = 75. Band rows start at 5, so band 2 (7 MHz) is on row 7, and the totals are on
        // row 20.
        area1_7 = hc.text_at(5 + 2, 21, 5);
        area1_total = hc.text_at(20, 21, 5);
        area3_7 = hc.text_at(5 + 2, 33, 5);
        area0_7 = hc.text_at(5 + 2, 75, 5);
        area0_total = hc.text_at(20, 75, 5);
        result = hc.text_at(2, 2, 24);
    };
    area_count_screen(log.qso, log.slots.slot[0], AREA1_LIST);
    EXPECT_EQ(area1_7, u8"    1");
    // The 7.050, 144.20 and 135 contacts all count here, though only one of them is in the 7 MHz
    // cell.
    EXPECT_EQ(area1_total, u8"    3");
    EXPECT_EQ(area3_7, u8"    1");
    EXPECT_EQ(area0_7, u8"    1");
    EXPECT_EQ(area0_total, u8"    1");
    // JA1ABC (with and without suffix, and JA1ABCD) is one station; JR0XYZ and K1ABC the others.
    EXPECT_EQ(result, u8"交信局数の合計は 3局です");
}

}  // namespace
}  // namespace tarnik
