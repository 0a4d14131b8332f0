// The map and the Wkd/Cfm list on a disk that fills up: the file that was there stays as it
// was, no torn file takes its place, and the failure is named on row 25.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>

#include "awards/locator_map.h"
#include "awards/wkd_cfm_list.h"
#include "awards_fixture.h"
#include "console/key_codes.h"
#include "support/file_text.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::AwardsLog;
using testing::master_entry;
using testing::Qso;

// Files of this process cannot grow past limit bytes while it lives (a full disk).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit now = old_;
        now.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &now);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_signal_);
    }

private:
    rlimit old_{};
    void (*old_signal_)(int) = nullptr;
};

void write_all(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(OutputOnAFullDisk, TheMapLeavesTheOldMapWhole) {
    TempDir dir;
    const WorkedSquares squares = {{"PM95", SquareState::Confirmed}, {"QM05", SquareState::Worked}};
    for (const char* name : {"GLMAP.PDF", "GLMAP.PNG"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        write_all(path, "the map of last year");
        int error = 0;
        {
            FileSizeLimit full(512);
            EXPECT_FALSE(write_locator_map(squares, path, map_format_of(path), "Worked grid squares", nullptr, &error));
        }
        EXPECT_NE(error, 0);
        EXPECT_EQ(read_whole_file(path), "the map of last year");
        EXPECT_FALSE(temporary_left(dir.path(), name));
        // With room, the new map replaces it.
        ASSERT_TRUE(write_locator_map(squares, path, map_format_of(path), "Worked grid squares"));
        EXPECT_GT(read_whole_file(path).size(), 512u);
        EXPECT_FALSE(temporary_left(dir.path(), name));
    }
}

TEST(OutputOnAFullDisk, TheWkdCfmListLeavesTheOldListAndSaysSoOnRow25) {
    AwardsLog log{{master_entry("1001", '4', std::string(15, ' '), "Tokyo"), master_entry("1002", '4')},
                  std::vector<Qso>{{.call = "JA1AAA", .code = "1001"}, {.call = "JA1BBB", .code = "1002"}}};
    const std::string path = log.path("LOGLST.TXT");
    write_all(path, "the list of last year\r\n");
    log.settings.output_path = [&](const std::string&) { return path; };
    testing::HeadlessConsole hc;
    using testing::type;
    type(hc, {'F', KEY_RETURN, 'y'});                                           // to a file, replacing LOGLST.TXT
    type(hc, {'P', KEY_RETURN, KEY_RETURN, '2', KEY_RETURN, KEY_RETURN, 'Y'});  // every city
    type(hc, {KEY_ESC, KEY_ESC});  // the list may take the first as its stop
    {
        FileSizeLimit full(64);
        try {
            wkd_cfm_list_screen(log.files, log.settings);
        } catch (const platform::KeyScriptExhausted&) {}
    }
    EXPECT_NE(hc.row_text(25).find(u8"書き込めません"), std::u8string::npos);
    EXPECT_EQ(read_whole_file(path), "the list of last year\r\n");
    EXPECT_FALSE(temporary_left(log.dir.path(), "LOGLST.TXT"));
}

}  // namespace
}  // namespace tarnik
