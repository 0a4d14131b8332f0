/*
 * Feeds argument lists to the command-line parser and checks the three things it fills: the result
 * with its outcome and one-shot mode, the start-up options, and the data paths. The path tests
 * skip the parser and call derive_data_paths directly. Expected paths are written out literally,
 * which works because names go through one fixed path map; a single test alters a copy of it.
 * Arguments take effect from left to right, so several cases differ only in their order.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data_paths.h"
#include "app/home_folder.h"

using namespace tarnik;

namespace {

// The drive names used below land under the first folder, and relative names without a drive under
// the second: B:\LOG\MYLOG goes to /home/op/tarnik/LOG, LOG\MYLOG.X to /work/here/LOG.
const PathMap kMap = PathMap::fixed("/home/op/tarnik", "/work/here");

// Uses EXPECT because a gtest ASSERT can't be used in a function that returns a value. PathSet::D
// fills all nine names.
DataPaths default_paths() {
    DataPaths p;
    EXPECT_TRUE(derive_data_paths(p, home_stem_path("/home/op/tarnik"), PathSet::D, kMap).ok);
    return p;
}

struct Parsed {
    CommandLineResult result;
    StartupOptions options;
    DataPaths paths;
};

// Starts from the default paths, so a name that no argument touches keeps its home-folder value.
// The program name goes in front because the parser takes a whole argv; parse({}) is therefore a
// run without arguments.
Parsed parse(std::vector<std::string> args) {
    Parsed p;
    p.paths = default_paths();
    args.insert(args.begin(), "tarnik");
    p.result = parse_command_line(args, p.options, p.paths, kMap);
    return p;
}

// The order is not by index number: the four names that only -d moves come first, then the five
// that -j moves as well. Expected lists must keep it.
std::vector<std::string> all_names(const DataPaths& p) {
    return {p.qso_table, p.companion, p.index[0], p.index[1], p.master, p.settings, p.index[2], p.index[3], p.index[4]};
}

}  // namespace

TEST(DataPaths, WithoutOptionsEveryFileLiesInTheHomeFolderUnderItsStem) {
    EXPECT_EQ(all_names(default_paths()),
              (std::vector<std::string>{
                  "/home/op/tarnik/TARNIK.DBS", "/home/op/tarnik/TARNIK.DBR", "/home/op/tarnik/TARNIK.DX0",
                  "/home/op/tarnik/TARNIK.DX1", "/home/op/tarnik/TARNIK.MST", "/home/op/tarnik/TARNIK.SET",
                  "/home/op/tarnik/TARNIK.DX2", "/home/op/tarnik/TARNIK.DX3", "/home/op/tarnik/TARNIK.DX4"}));
}

// Only the last extension is replaced: my.log.x loses .x and becomes my.log.DBS. Backslashes turn
// into slashes, and a drive letter may be small.
TEST(DataPaths, DosAndPosixNamesMapToFullPosixPaths) {
    struct Case {
        const char* given;
        const char* qso_table;
    } cases[] = {
        {"B:\\LOG\\MYLOG", "/home/op/tarnik/LOG/MYLOG.DBS"},
        {"B:\\LOG\\MYLOG.DBS", "/home/op/tarnik/LOG/MYLOG.DBS"},
        {"b:MYLOG", "/home/op/tarnik/MYLOG.DBS"},
        {"LOG\\MYLOG.X", "/work/here/LOG/MYLOG.DBS"},
        {"\\LOG\\MYLOG", "/LOG/MYLOG.DBS"},
        {"/srv/log/mylog", "/srv/log/mylog.DBS"},
        {"./x", "/work/here/./x.DBS"},  // the dot of "./" is not an extension
        {"/d/v.1/a", "/d/v.1/a.DBS"},   // nor is one in a folder name
        {"../logs/my.log.x", "/work/here/../logs/my.log.DBS"},
    };
    for (const Case& c : cases) {
        DataPaths p;
        ASSERT_TRUE(derive_data_paths(p, c.given, PathSet::D, kMap).ok) << c.given;
        EXPECT_EQ(p.qso_table, c.qso_table) << c.given;
    }
}

TEST(DataPaths, DriveFoldersComeFromTheDriveMap) {
    PathMap map = kMap;
    // The table is indexed from 'A', so X is entry 23. Under the unchanged kMap the same drive
    // falls to the home folder, as the next test relies on.
    map.drive_root['X' - 'A'] = "/mnt/floppy";
    DataPaths p;
    ASSERT_TRUE(derive_data_paths(p, "X:\\A\\LOG", PathSet::D, map).ok);
    EXPECT_EQ(p.qso_table, "/mnt/floppy/A/LOG.DBS");
}

TEST(CommandLine, DMovesEveryFileAndJOnlyTheMasterSide) {
    const std::vector<std::string> d_then_j = {
        "/home/op/tarnik/A/LOG.DBS",  "/home/op/tarnik/A/LOG.DBR",  "/home/op/tarnik/A/LOG.DX0",
        "/home/op/tarnik/A/LOG.DX1",  "/home/op/tarnik/M/MAST.MST", "/home/op/tarnik/M/MAST.SET",
        "/home/op/tarnik/M/MAST.DX2", "/home/op/tarnik/M/MAST.DX3", "/home/op/tarnik/M/MAST.DX4"};
    Parsed a = parse({"-dX:\\A\\LOG.DBS", "-jX:\\M\\MAST"});
    EXPECT_EQ(a.result.outcome, CommandLineOutcome::Run);
    EXPECT_EQ(all_names(a.paths), d_then_j);

    // A -j before a -d is overridden by it.
    Parsed b = parse({"-jX:\\M\\MAST", "-dX:\\A\\LOG.DBS"});
    // rfind with start position 0 can match only at the very beginning, so a result of 0 means
    // "starts with".
    for (const std::string& name : all_names(b.paths)) EXPECT_EQ(name.rfind("/home/op/tarnik/A/LOG.", 0), 0u) << name;

    // -j alone leaves the QSO side beside the program.
    Parsed c = parse({"-j/srv/master/M"});
    EXPECT_EQ(c.paths.qso_table, "/home/op/tarnik/TARNIK.DBS");
    EXPECT_EQ(c.paths.index[1], "/home/op/tarnik/TARNIK.DX1");
    EXPECT_EQ(c.paths.index[2], "/srv/master/M.DX2");
}

TEST(CommandLine, NamesLongerThanTheirBufferAreRefusedNotCut) {
    // 75 characters: with ".DBS" the name would need 79 + 1 bytes: accepted.
    std::string fits(75, 'a');
    // The limit applies to the name as typed. The mapped path is 11 + 75 + 4 = 90 characters long
    // and is still accepted.
    Parsed ok = parse({"-d" + fits});
    EXPECT_EQ(ok.result.outcome, CommandLineOutcome::Run);
    EXPECT_EQ(ok.paths.qso_table, "/work/here/" + fits + ".DBS");

    // One character more gives 76 + 4 = 80, past the 79 that the message has to mention.
    std::string too_long(76, 'a');
    Parsed bad = parse({"-m", "-d" + too_long});
    EXPECT_EQ(bad.result.outcome, CommandLineOutcome::Refused);
    EXPECT_NE(bad.result.message.find(too_long + ".DBS"), std::string::npos);
    EXPECT_NE(bad.result.message.find("79"), std::string::npos);
    EXPECT_EQ(all_names(bad.paths), all_names(default_paths()));  // nothing half-changed

    Parsed bad_j = parse({"-j" + too_long});
    EXPECT_EQ(bad_j.result.outcome, CommandLineOutcome::Refused);
}

TEST(CommandLine, SwitchesAnyCaseEitherPrefix) {
    Parsed p = parse({"-Z", "/m", "-P", "/o", "-q", "-A"});
    EXPECT_EQ(p.result.outcome, CommandLineOutcome::Run);
    // This switch works the other way round: zero_slash is on by default and -Z clears it, while
    // the other five switches set their option.
    EXPECT_FALSE(p.options.zero_slash);
    EXPECT_TRUE(p.options.monochrome);
    EXPECT_TRUE(p.options.reuse_last_date_time);
    EXPECT_TRUE(p.options.report_auto_off);
    EXPECT_TRUE(p.options.clear_qth_after_copy);
    EXPECT_TRUE(p.options.fep_variant);

    Parsed none = parse({});
    EXPECT_TRUE(none.options.zero_slash);
    EXPECT_FALSE(none.options.monochrome);
    EXPECT_FALSE(none.options.link_segment);
    EXPECT_EQ(none.options.reference_flags, 0u);
}

// Unlike the -d and -j names, these paths are kept as typed, drive and backslashes included. A "+"
// directly after the option letter sets main_memory and is not part of the path.
TEST(CommandLine, ReferenceSetsAreStoredForTheLoader) {
    Parsed p = parse({"-v+B:\\REF\\CALLS", "-wW.TXT", "-eE.TXT"});
    EXPECT_TRUE(p.options.reference_v.given);
    EXPECT_TRUE(p.options.reference_v.main_memory);
    EXPECT_EQ(p.options.reference_v.path, "B:\\REF\\CALLS");
    EXPECT_EQ(p.options.reference_w.path, "W.TXT");
    EXPECT_FALSE(p.options.reference_w.main_memory);
    EXPECT_EQ(p.options.reference_e.path, "E.TXT");
    EXPECT_EQ(p.options.reference_flags, 0u);  // set only once a set has been loaded
}

TEST(CommandLine, LinkSegmentNeedsExactlyFourHexDigits) {
    EXPECT_EQ(parse({"-iB000"}).options.link_segment, std::optional<std::uint16_t>(0xB000));
    EXPECT_EQ(parse({"-ia0f1"}).options.link_segment, std::optional<std::uint16_t>(0xA0F1));
    // Each value breaks the rule in its own way: a letter that is not hexadecimal, three digits,
    // five digits, none at all.
    for (const char* bad : {"-i12G4", "-i123", "-i12345", "-i"}) EXPECT_FALSE(parse({bad}).options.link_segment) << bad;
    // An invalid later value stores nothing and keeps the earlier one.
    EXPECT_EQ(parse({"-i1234", "-i12G4"}).options.link_segment, std::optional<std::uint16_t>(0x1234));
}

TEST(CommandLine, UnknownOptionsAndBareArgumentsGiveTheUsageText) {
    // The valid -m in front shows that one bad argument is enough for the usage text. An empty
    // argument and a prefix without a letter count as bad too.
    for (const char* bad : {"-?", "-b", "-F", "/g", "-h", "-K", "-l", "-R", "-u", "-1", "-", "/", "LOG.DBS", ""}) {
        Parsed p = parse({"-m", bad});
        EXPECT_EQ(p.result.outcome, CommandLineOutcome::Usage) << bad;
    }
}

// What follows a one-shot option is taken as its arguments, so ordinary switches have to come
// before it. A k after the letter sets k3 and leaves the mode as it is. The "10" after -tk is
// stored in files like a name, which is why that case expects 3.
TEST(CommandLine, OneShotModesTakeTheirFileArguments) {
    struct Case {
        std::vector<std::string> args;
        ConvertMode mode;
        bool k3;
        std::size_t files;
    } cases[] = {
        {{"-c", "NEW.DBS"}, ConvertMode::CreateTable, false, 1},
        {{"-x", "OLD.DBS"}, ConvertMode::EmptyTable, false, 1},
        {{"-t", "A.DBS", "A.TXT"}, ConvertMode::TableToText, false, 2},
        {{"-tk", "A.DBS", "A.TXT", "10"}, ConvertMode::TableToText, true, 3},
        {{"-n", "A.DBS", "A.DX0", "A.TXT"}, ConvertMode::IndexToText, false, 3},
        {{"-nK", "A.DBS", "A.DX0", "A.TXT"}, ConvertMode::IndexToText, true, 3},
        {{"-s", "A.TXT", "A.DBS"}, ConvertMode::TextToTable, false, 2},
        {{"-sK", "A.TXT", "A.DBS"}, ConvertMode::TextToTable, true, 2},
        {{"-m", "/C", "NEW.DBS"}, ConvertMode::CreateTable, false, 1},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.result.outcome, CommandLineOutcome::Run) << c.args[0];
        EXPECT_EQ(p.result.one_shot.mode, c.mode) << c.args[0];
        EXPECT_EQ(p.result.one_shot.k3, c.k3) << c.args[0];
        EXPECT_EQ(p.result.one_shot.files.size(), c.files) << c.args[0];
        EXPECT_FALSE(p.result.one_shot.replace) << c.args[0];
    }
    // -y before a conversion lets it replace an existing output; after it, -y is a file name.
    Parsed y = parse({"-y", "-t", "A.DBS", "A.TXT"});
    EXPECT_TRUE(y.result.one_shot.replace);
    Parsed late = parse({"-t", "A.DBS", "-y"});
    EXPECT_FALSE(late.result.one_shot.replace);
    EXPECT_EQ(late.result.one_shot.files, (std::vector<std::string>{"A.DBS", "-y"}));
}

// A wrong count is not a usage error: the outcome stays Run and mode stays empty, so a caller must
// look at mode before converting. For example, -tk accepts two or three arguments and gets four
// here, while -nk needs three and gets two.
TEST(CommandLine, OneShotModesWithTheWrongCountAreIgnoredAndStartUpContinues) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-tk", "A.DBS", "A.TXT", "1", "EXTRA"},
             {"-nk", "A.DBS", "A.TXT"},
             {"-s", "A.TXT"},
             {"-tq", "A.DBS", "A.TXT"},  // an unknown variant letter does nothing
             {"-c"},
             {"-x", "A.DBS", "B.DBS"},
         }) {
        Parsed p = parse(args);
        EXPECT_EQ(p.result.outcome, CommandLineOutcome::Run) << args[0];
        EXPECT_FALSE(p.result.one_shot.mode.has_value()) << args[0];
    }
}
