// The built program in tmux: menu P on a 300-QSO log to a text file and to the default PDF
// printer, menu I from a code to the printer, and ESC at a printer that is not ready leaves
// no job behind.
#include <gtest/gtest.h>
#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "settings/settings_file.h"
#include "db/error_code.h"
#include "db/master_seed.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "tmux_session.h"

using namespace tarnik;
using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<std::string> files_in(const std::string& folder) {
    std::vector<std::string> out;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.') out.push_back(e->d_name);
        }
        ::closedir(d);
    }
    return out;
}

// A home folder with a 300-QSO log, settings naming LOGLIST.CFG, and that definition.
void prepare_home(const TempDir& t) {
    const std::string home = t.file("home");
    ASSERT_EQ(::system(("mkdir -p " + quoted(home)).c_str()), 0);
    ASSERT_EQ(synthetic::write_log(home, 300, 5), err::OK);
    ASSERT_EQ(settings_create_default(home + "/TARNIK.SET"), err::OK);
    ASSERT_EQ(create_seed_master(home + "/TARNIK.MST"), err::OK);
    ASSERT_EQ(settings_store(home + "/TARNIK.SET",
                             {{SETTINGS_MAIN_RECORD, settings_field::LOG_LIST_DEFINITION.offset, "LOGLIST ", 8}}),
              err::OK);
    std::ofstream(home + "/LOGLIST.CFG", std::ios::binary) << "1\r\nNo.   CALL\r\nB\r\n!n!c  !d\r\nE\r\n--\r\n";
}

// From the main menu: P, the output letter, then the range (typed over the start and end).
bool run_log_list(TmuxSession& p, const std::string& output, const std::string& start_keys,
                  const std::string& end_keys) {
    p.send("p");
    if (!p.cursor_at(63, 5)) return false;
    p.send(output);
    if (output == "F") {
        if (!p.cursor_at(40, 7)) return false;
        p.send("Enter");
    }
    if (!p.cursor_at(28, 16)) return false;
    p.send(start_keys + " Enter");
    if (!p.cursor_at(48, 16)) return false;
    p.send(end_keys + " Enter");
    if (!p.wait_row(21, s8(u8"よろしいですか？"))) return false;
    p.send("y");
    return true;
}

}  // namespace

TEST(Program, LogListsAndMasterListPrintInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    prepare_home(t);
    ::unsetenv("TARNIK_PRINTER");
    const std::string home = t.file("home");
    {
        TmuxSession p(t, "-print");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu()) << p.joined_text();

        // P to a text file: the whole log.
        ASSERT_TRUE(run_log_list(p, "F", "", ""));
        ASSERT_TRUE(p.cursor_at(28, 16));  // back at the range after the run
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        std::vector<std::string> lines = lines_of(read_file(home + "/LOGLST.TXT"));
        // Five pages of 60: header, records, footer and form feed each.
        ASSERT_EQ(lines.size(), 300u + 5 * 3) << read_file(home + "/LOGLST.TXT");
        EXPECT_EQ(lines[0], "No.   CALL\r");
        EXPECT_EQ(lines[1].substr(0, 6), "1     ");

        // P to the printer: records 1-5 as one PDF in the print folder.
        ASSERT_TRUE(run_log_list(p, "P", "1 Space Space", "5 Space Space"));
        ASSERT_TRUE(p.wait_row(25, s8(u8"印刷しました")));
        ASSERT_TRUE(p.cursor_at(28, 16));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_EQ(files_in(home + "/PRINT").size(), 1u);

        // I from code 0101, Ctrl+P: the list from there to the end, a second PDF.
        p.send("i");
        ASSERT_TRUE(p.cursor_at(49, 7));
        p.send("0101 Enter");
        ASSERT_TRUE(p.wait_row(3, "0101"));
        p.send("C-p");
        ASSERT_TRUE(p.wait_row(25, s8(u8"印刷しました")));
        ASSERT_TRUE(p.cursor_at(49, 7));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
        EXPECT_EQ(p.exit_line(), "EXIT=0\n");
    }
    std::vector<std::string> pdfs = files_in(home + "/PRINT");
    ASSERT_EQ(pdfs.size(), 2u);
    for (const std::string& f : pdfs) {
        RunResult info = run("pdfinfo " + quoted(home + "/PRINT/" + f));
        EXPECT_EQ(info.exit_code, 0) << f;
    }
}

TEST(Program, EscAtAPrinterThatIsNotReadyLeavesNoJobInTmux) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    prepare_home(t);
    ::setenv("TARNIK_PRINTER", ("device:" + t.file("no-printer")).c_str(), 1);
    {
        TmuxSession p(t, "-noprinter");
        ::unsetenv("TARNIK_PRINTER");
        ASSERT_TRUE(p.started());
        ASSERT_TRUE(p.wait_main_menu()) << p.joined_text();
        ASSERT_TRUE(run_log_list(p, "P", "1 Space Space", "5 Space Space"));
        ASSERT_TRUE(p.wait_row(25, s8(u8"プリンタの準備ができておりません・ＥＳＣで中断")));
        p.send("Escape");
        ASSERT_TRUE(p.cursor_at(28, 16));
        p.send("Escape");
        ASSERT_TRUE(p.wait_main_menu());
        ASSERT_TRUE(p.quit_from_main_menu());
    }
    EXPECT_FALSE(file_exists(t.file("no-printer")));
    EXPECT_TRUE(files_in(t.file("home") + "/PRINT").empty());
}
