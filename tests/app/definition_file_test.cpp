// The definition file: which lines count, how values are cut from them, and how they are
// applied before the command line.
#include "app/definition_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/file.h"
#include "startup_test_support.h"

using namespace tarnik;
using tarnik::testing::StartUpHome;

TEST(DefinitionFileLines, ValuesAfterTheKeyAndItsSeparators) {
    struct Case {
        const char* line;
        const char* value;
    };
    const Case cases[] = {
        {"d=C:\\LOG\\MYLOG", "C:\\LOG\\MYLOG"},
        {"D = C:\\LOG\\MYLOG", "C:\\LOG\\MYLOG"},  // blanks and "=" are separators
        {"D=..\\LOG\\MYLOG", "\\LOG\\MYLOG"},      // so are the dots of a DOS name
        {"D\t-!C:\\X", "C:\\X"},
        {"D=/srv/log/mylog", "/srv/log/mylog"},  // a POSIX path keeps its beginning
        {"D = ./log/mylog", "./log/mylog"},
        {"D=../log/mylog", "../log/mylog"},
        {"D/C:\\LOG", "C:\\LOG"},                    // "/" before a drive is a separator
        {"D=C:\\LOG\\MYLOG  \t", "C:\\LOG\\MYLOG"},  // trailing blanks are not part of a name
        {"M", ""},
        {"", ""},  // no key at all
    };
    for (const Case& c : cases) EXPECT_EQ(definition_value(c.line), c.value) << c.line;
}

TEST(DefinitionFileLines, CommentsLongLinesAndTheLimitOfTenUsefulLines) {
    std::string text = ";comment\r\n# another\r\n 1 blank first\r\n9 digit\r\n\r\n";
    text += ";" + std::string(100, 'c') + "\r\n";  // a long comment is still a comment
    for (int i = 0; i < 12; ++i) text += std::string(1, static_cast<char>('A' + i)) + "=" + std::to_string(i) + "\n";
    const auto lines = parse_definition_text(text);
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0].key, 'A');
    EXPECT_EQ(lines[0].value, "0");
    EXPECT_EQ(lines[0].number, 7);
    EXPECT_EQ(lines[9].key, 'J');

    // A UTF-8 byte-order mark is skipped; a useful line longer than the buffer is kept as a
    // fault of its line.
    const auto marked = parse_definition_text("\xEF\xBB\xBFm\r\nD=" + std::string(100, 'x') + "\r\n");
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].key, 'm');
    EXPECT_FALSE(marked[0].too_long);
    EXPECT_TRUE(marked[1].too_long);
    EXPECT_EQ(marked[1].number, 2);

    // CR alone, LF alone and CR LF end lines; 0x1A ends the file; "[" and Shift-JIS count as
    // useful (and then fail as unlisted keys).
    const auto mixed = parse_definition_text(
        "m\rq\n[x\r\n\x82\xa0\r\nz\x1a"
        "p\r\n");
    ASSERT_EQ(mixed.size(), 5u);
    EXPECT_EQ(mixed[0].key, 'm');
    EXPECT_EQ(mixed[2].key, '[');
    EXPECT_EQ(mixed[4].key, 'z');
}

namespace {

std::string def_path(const StartUpHome& h) { return h.file("TARNIK.DEF"); }

DefinitionResult apply(StartUpHome& h, const std::string& text, std::vector<std::string> argv = {"tarnik"}) {
    tarnik::testing::write_bytes(def_path(h), text);
    return read_definition_file(h.state, argv, PathMap::fixed(h.dir.path(), "/work"));
}

}  // namespace

TEST(DefinitionFileApply, SetsNamesAndSwitches) {
    StartUpHome h;
    const DefinitionResult r =
        apply(h, ";my station\r\nd=C:\\LOG\\MYLOG\r\nm\r\nj=/srv/master/MAST\r\nz\r\ni=B000\r\nv=C:\\REF\\V.TXT\r\n");
    EXPECT_EQ(r.error, err::OK);
    EXPECT_EQ(h.state.paths.qso_table, h.file("LOG/MYLOG.DBS"));
    EXPECT_EQ(h.state.paths.index[1], h.file("LOG/MYLOG.DX1"));
    EXPECT_EQ(h.state.paths.master, "/srv/master/MAST.MST");
    EXPECT_EQ(h.state.paths.index[4], "/srv/master/MAST.DX4");
    EXPECT_TRUE(h.state.options.monochrome);
    EXPECT_FALSE(h.state.options.zero_slash);
    EXPECT_EQ(h.state.options.link_segment, std::optional<std::uint16_t>(0xB000));
    EXPECT_TRUE(h.state.options.reference_v.given);
    EXPECT_EQ(h.state.options.reference_v.path, "C:\\REF\\V.TXT");
}

TEST(DefinitionFileApply, AnUnlistedKeyStopsWithItsMessageAfterTheLinesBefore) {
    StartUpHome h;
    const DefinitionResult r = apply(h, "m\r\nX=1\r\nq\r\n");
    EXPECT_EQ(r.error, err::DEFINITION_FILE);
    EXPECT_EQ(r.message, def_path(h) + " の記述ミス（2行目）");
    EXPECT_TRUE(h.state.options.monochrome);             // applied before the faulty line
    EXPECT_FALSE(h.state.options.clear_qth_after_copy);  // never reached

    // A line too long for the buffer is never passed over: the log it names is not silently
    // replaced by the default one.
    StartUpHome g;
    const DefinitionResult long_line = ::apply(g, ";station\r\nd=C:\\" + std::string(90, 'L') + "\\MYLOG\r\n");
    EXPECT_EQ(long_line.error, err::DEFINITION_FILE);
    EXPECT_EQ(long_line.message, def_path(g) + " の記述ミス（2行目）");
}

TEST(DefinitionFileApply, ADosPathFindsItsFolderWhateverItsCase) {
    StartUpHome h;
    std::filesystem::create_directories(h.file("log"));
    tarnik::testing::write_bytes(h.file("log/mylog.dbs"), "x");
    EXPECT_EQ(apply(h, "d=c:\\LOG\\MYLOG\r\n").error, err::OK);
    EXPECT_TRUE(platform::vfs().exists(h.state.paths.qso_table));
}

TEST(DefinitionFileApply, TheCommandLineDecidesWhatIsTaken) {
    {
        StartUpHome h;  // a set named on the command line is not taken from the file
        apply(h, "W=C:\\FILE.TXT\r\nm\r\n", {"tarnik", "-wB:\\CMD.TXT"});
        EXPECT_FALSE(h.state.options.reference_w.given);
        EXPECT_TRUE(h.state.options.monochrome);
    }
    for (const char* arg : {"-tk", "-C", "-x", "-?", "LOG.DBS"}) {
        StartUpHome h;  // one-shot modes, -? and bare arguments: the file is not applied
        EXPECT_EQ(apply(h, "m\r\nX=1\r\n", {"tarnik", arg, "a", "b"}).error, err::OK) << arg;
        EXPECT_FALSE(h.state.options.monochrome) << arg;
    }
    StartUpHome none;  // no file: nothing happens
    EXPECT_EQ(read_definition_file(none.state, {"tarnik"}, PathMap::fixed(none.dir.path(), "/")).error, err::OK);
}
