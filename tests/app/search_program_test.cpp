// The built program in a tmux pane on a log of 2,000 imported QSOs: C with a prefix, N, F with
// three criteria walking both ways, and L with JA1 on 7 MHz into a K3 file and a dBASE table. The K3 file imports back into an empty
// log whose text export equals the matching QSOs of the log; the table is read byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "support/synthetic_log.h"
#include "db/band_marks.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

int run_program(const TempDir& t, const std::string& args) {
    return run("cd " + quoted(t.path()) + " && TARNIK_HOME=" + quoted(t.file("home")) + " " + quoted(TARNIK_BINARY) +
               " " + args + " </dev/null >/dev/null 2>&1")
        .exit_code;
}

std::uint32_t le32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// One L output: method B, a file, record order, JA1 in the call sign and 7 in the frequency.
bool write_ja1_on_7mhz(const TmuxSession& p, const std::string& name12) {
    p.send("l");
    if (!p.cursor_at(64, 18)) return false;
    p.send("Enter");
    if (!p.cursor_at(64, 19)) return false;
    p.send("F Enter");
    if (!p.cursor_at(40, 20)) return false;
    p.send("'" + name12 + "' Enter");
    if (!p.cursor_at(64, 21)) return false;
    p.send("Enter");
    if (!p.cursor_at(4, 8)) return false;  // the criteria form
    p.send("JA1 F5");
    if (!p.cursor_at(47, 8)) return false;
    p.send("7 F1");
    if (!p.wait_row(19, s8(u8"ＥＯＦ・これ以上データはありません"))) return false;
    p.send("Enter");
    if (!p.cursor_at(4, 8)) return false;
    p.send("Escape");
    return p.wait_main_menu();
}

}  // namespace

TEST(Program, SearchesAndSearchOutputInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    ASSERT_EQ(synthetic::write_log(t.path(), 2000, 16, "SRC"), err::OK);
    ASSERT_EQ(run_program(t, "-tk SRC.DBS SRC.K3"), 0);
    {
        TmuxSession first(t, "-fresh");
        ASSERT_TRUE(first.started());
        ASSERT_TRUE(first.answer_fresh_start());
        ASSERT_TRUE(first.wait_main_menu());
        ASSERT_TRUE(first.quit_from_main_menu());
    }
    // L starts by loading the log-list definition the settings name, whatever its output.
    ASSERT_EQ(settings_store(t.file("home/TARNIK.SET"),
                             {{SETTINGS_MAIN_RECORD, settings_field::LOG_LIST_DEFINITION.offset, "LOGLIST ", 8}}),
              err::OK);
    std::ofstream(t.file("home/LOGLIST.CFG"), std::ios::binary) << "1\r\nB\r\n!n!c\r\n";
    ASSERT_EQ(run_program(t, "-sK SRC.K3 home/TARNIK.DBS"), 0);
    const std::string first_call = read_file(t.file("SRC.K3")).substr(1, 6);
    // The QSOs that JA1 in the call sign, 7 in the frequency and J as the zone letter find.
    std::vector<std::string> source_lines;
    {
        ASSERT_EQ(run_program(t, "-t SRC.DBS SRC.TXT"), 0);
        source_lines = lines_of(read_file(t.file("SRC.TXT")));
    }
    std::vector<std::size_t> three;  // record numbers
    for (std::size_t i = 0; i < source_lines.size(); ++i) {
        const std::string& l = source_lines[i];
        if (l.compare(0, 3, "JA1") == 0 && band_of_frequency(l.substr(22, 7)) == band_of_frequency("7") && l[57] == 'J')
            three.push_back(i + 1);
    }
    ASSERT_GE(three.size(), 2u);

    {
        TmuxSession p(t, "-search");  // the indexes are rebuilt for the imported QSOs
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu());

        p.send("c");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send(first_call.substr(0, 4) + " Enter");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(8, first_call.substr(0, 4)));
        p.send("Escape");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());

        p.send("n");
        ASSERT_TRUE(p.cursor_at(6, 4));
        p.send("1234 Enter");
        ASSERT_TRUE(p.wait_row(18, s8(u8"キーで前後")));
        EXPECT_TRUE(p.row_has(4, "1234"));
        p.send("Escape");
        ASSERT_TRUE(p.cursor_at(6, 4));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());

        // F with three criteria: from the newest match towards older ones, then back.
        p.send("f");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("JA1 F5");
        ASSERT_TRUE(p.cursor_at(47, 8));
        p.send("7 F3");
        ASSERT_TRUE(p.cursor_at(27, 8));
        p.send("'    J' F1");
        ASSERT_TRUE(p.wait_row(21, s8(u8"     1 件")));
        EXPECT_TRUE(p.row_has(4, " " + std::to_string(three[three.size() - 1])));
        p.send("Enter");
        ASSERT_TRUE(p.wait_row(21, s8(u8"     2 件")));
        EXPECT_TRUE(p.row_has(4, " " + std::to_string(three[three.size() - 2])));
        p.send("Up");
        ASSERT_TRUE(p.wait_row(21, s8(u8"     1 件")));
        EXPECT_TRUE(p.row_has(4, " " + std::to_string(three[three.size() - 1])));
        p.send("Escape");
        ASSERT_TRUE(p.cursor_at(4, 8));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());

        ASSERT_TRUE(write_ja1_on_7mhz(p, "C:SEARCH1.K3"));
        ASSERT_TRUE(write_ja1_on_7mhz(p, "C:SEARCH.DBF"));
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }

    // The matching QSOs of the whole log, as its text export shows them.
    ASSERT_EQ(run_program(t, "-t home/TARNIK.DBS ALL.TXT"), 0);
    std::vector<std::string> expected;
    for (const std::string& line : lines_of(read_file(t.file("ALL.TXT"))))
        if (line.compare(0, 3, "JA1") == 0 && band_of_frequency(line.substr(22, 7)) == band_of_frequency("7"))
            expected.push_back(line);
    ASSERT_FALSE(expected.empty());

    ASSERT_EQ(run_program(t, "-c BACK.DBS"), 0);
    ASSERT_EQ(run_program(t, "-sK home/SEARCH1.K3 BACK.DBS"), 0);
    ASSERT_EQ(run_program(t, "-t BACK.DBS BACK.TXT"), 0);
    EXPECT_EQ(lines_of(read_file(t.file("BACK.TXT"))), expected);

    // The table by its bytes: plain dBASE III, one record per match, the call signs in order.
    const std::string dbf = read_file(t.file("home/SEARCH.DBF"));
    ASSERT_GE(dbf.size(), 32u);
    EXPECT_EQ(static_cast<unsigned char>(dbf[0]), 0x03);
    ASSERT_EQ(le32(dbf, 4), expected.size());
    const std::size_t header = static_cast<unsigned char>(dbf[8]) | static_cast<unsigned char>(dbf[9]) << 8;
    const std::size_t length = static_cast<unsigned char>(dbf[10]) | static_cast<unsigned char>(dbf[11]) << 8;
    EXPECT_EQ(dbf[header - 1], '\x0D');
    ASSERT_EQ(dbf.size(), header + length * expected.size() + 1);
    EXPECT_EQ(dbf.back(), '\x1A');
    EXPECT_EQ(dbf.substr(32, 5), std::string("CALLS", 5));
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(dbf.substr(header + i * length + 1, 7), expected[i].substr(0, 7)) << i;
}
