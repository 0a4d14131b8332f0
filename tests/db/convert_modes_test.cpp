// The conversion modes on real files: export and import round trips over a synthetic log,
// index order, refused lines, other tables, emptying and creating, stops and failures.
#include "db/convert.h"

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_build.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "platform/file_lock.h"
#include "dbf_test_support.h"
#include "support/synthetic_log.h"
#include "support/pass_through_vfs.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace tarnik;
using tarnik::testing::FaultVfs;
using tarnik::testing::file_bytes;

namespace {

struct ScriptConsole : ConvertConsole {
    long stop_after = -1;  // records converted before ESC is found waiting
    long polls = 0;
    std::vector<std::string> progress_texts;
    std::vector<std::string> messages;
    bool allow_replace = true;  // the operator's answer to "replace?"
    std::vector<std::string> replace_questions;
    bool stop_requested() override { return stop_after >= 0 && polls++ >= stop_after; }
    bool replace_allowed(const std::string& path) override {
        replace_questions.push_back(path);
        return allow_replace;
    }
    void progress(std::string_view t) override { progress_texts.emplace_back(t); }
    void message(std::string_view t) override { messages.emplace_back(t); }
};

// Every record's data and companion texts, and the two counts.
struct LogContents {
    std::vector<std::string> records;
    std::vector<std::string> texts;
    std::uint32_t table_count = 0;
    std::uint32_t companion_count = 0;
};

LogContents read_log(const std::string& stem) {
    LogContents out;
    DbfTable t;
    EXPECT_EQ(dbf_open(stem + ".DBS", t, DbfAccess::ReadOnly), err::OK);
    CompanionFile c;
    EXPECT_EQ(companion_open(stem + ".DBR", c, DbfAccess::ReadOnly), err::OK);
    out.table_count = t.record_count();
    out.companion_count = c.entry_count();
    std::vector<std::uint8_t> data(t.data_length());
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read(t, n, data.data()), err::OK);
        out.records.emplace_back(data.begin(), data.end());
        QsoRecord r;
        qso_unpack(data.data(), r);
        CompanionEntry e;
        EXPECT_EQ(companion_read(c, r.ofs, e), err::OK);
        out.texts.push_back(std::string(e.get(CompanionText::QTH)) + "|" + std::string(e.get(CompanionText::RMKS1)) +
                            "|" + std::string(e.get(CompanionText::RMKS2)));
    }
    companion_close(c);
    dbf_close(t);
    return out;
}

std::vector<std::string> lines_of(const std::string& path) {
    const auto bytes = file_bytes(path);
    std::vector<std::string> lines;
    std::string s(bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (at < s.size()) {
        const std::size_t crlf = s.find("\r\n", at);
        EXPECT_NE(crlf, std::string::npos) << "line without CR LF";
        if (crlf == std::string::npos) break;
        lines.push_back(s.substr(at, crlf - at));
        at = crlf + 2;
    }
    return lines;
}

void write_text(const std::string& path, const std::string& s) {
    tarnik::testing::write_file(path, std::vector<std::uint8_t>(s.begin(), s.end()));
}

std::vector<std::uint32_t> index_records(const std::string& path) {
    IndexFile x;
    EXPECT_EQ(ndx_open(path, x), err::OK);
    std::vector<std::uint32_t> out;
    for (std::uint32_t r = ndx_first(x); r != 0; r = ndx_next(x)) out.push_back(r);
    ndx_close(x);
    return out;
}

// A text line of the synthetic kind with the date and time given.
std::string text_line(const char* call, const char* date, const char* time) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, call);
    r.freq = freq_pack("14.050 ");
    std::string line = qso_text_line(r, nullptr);
    line.replace(47, 6, date);
    line.replace(53, 5, time);
    return line;
}

class ConvertModes : public ::testing::Test {
protected:
    TempDir dir;
    ScriptConsole console;
    std::string stem(const char* name) const { return dir.file(name); }
};

TEST_F(ConvertModes, RoundTripsGiveTheSameLog) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 3000, 7, "SRC"), err::OK);
    const LogContents src = read_log(stem("SRC"));
    for (const bool k3 : {true, false}) {
        SCOPED_TRACE(k3 ? "-tk / -sK" : "-t / -s");
        const std::string text = dir.file(k3 ? "LOG.K3" : "LOG.TXT");
        const std::string copy = stem(k3 ? "COPYK" : "COPYT");

        ConvertOutcome o = convert_table_to_text(stem("SRC") + ".DBS", text, k3, "", console);
        ASSERT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
        EXPECT_EQ(o.converted, 3000u);
        const auto lines = lines_of(text);
        ASSERT_EQ(lines.size(), 3000u);
        if (!k3) {
            EXPECT_EQ(lines[0].size(), QSO_TEXT_LINE_LENGTH);
        }

        ASSERT_EQ(convert_create_table(copy + ".DBS").end, ConvertEnd::Done);
        o = convert_text_to_table(text, copy + ".DBS", k3, console);
        ASSERT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
        EXPECT_EQ(o.converted, 3000u);

        const LogContents got = read_log(copy);
        EXPECT_EQ(got.table_count, 3000u);
        EXPECT_EQ(got.companion_count, 3000u);
        EXPECT_EQ(got.records, src.records);  // every byte, the companion offsets too
        EXPECT_EQ(got.texts, src.texts);
    }
    EXPECT_TRUE(console.messages.empty());
    EXPECT_EQ(console.progress_texts.back(), " ﾅﾝﾊﾞｰ 3000 ");
}

TEST_F(ConvertModes, ExportStartAndMissingCompanionFile) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 3, 1, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    const std::string text = dir.file("OUT.TXT");
    struct Case {
        const char* start;
        std::size_t lines;
    };
    for (const Case& c : {Case{"", 3}, Case{"2", 2}, Case{"0", 3}, Case{"-4", 3}, Case{"x", 3}, Case{"9", 0}}) {
        SCOPED_TRACE(c.start);
        ASSERT_EQ(convert_table_to_text(table, text, false, c.start, console).end, ConvertEnd::Done);
        EXPECT_EQ(lines_of(text).size(), c.lines);
    }
    ASSERT_EQ(convert_table_to_text(table, text, false, "2", console).end, ConvertEnd::Done);
    const LogContents log = read_log(stem("LOG"));
    QsoRecord second;
    qso_unpack(reinterpret_cast<const std::uint8_t*>(log.records[1].data()), second);
    EXPECT_EQ(lines_of(text)[0].substr(0, 64), qso_text_line(second, nullptr));

    // Without the companion file: the message, then lines of 64 characters (K3: empty texts).
    std::remove((stem("LOG") + ".DBR").c_str());
    ASSERT_EQ(convert_table_to_text(table, text, false, "", console).end, ConvertEnd::Done);
    ASSERT_EQ(console.messages.size(), 1u);
    EXPECT_EQ(console.messages[0], "\r\n\tLOG.DBRがオープンできません！\a");  // the log's own name
    for (const auto& l : lines_of(text)) EXPECT_EQ(l.size(), QSO_TEXT_LINE_SHORT);
    ASSERT_EQ(convert_table_to_text(table, text, true, "", console).end, ConvertEnd::Done);
    for (const auto& l : lines_of(text)) EXPECT_EQ(l.substr(l.size() - 10), "\",\"\",\"\",\"\"");
}

TEST_F(ConvertModes, IndexOrderFollowsTheCallsIndex) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 2000, 3, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    const std::string dx0 = stem("LOG") + ".DX0";
    ASSERT_EQ(build_index(table, "CALLS", dx0), err::OK);
    const LogContents log = read_log(stem("LOG"));

    const std::string text = dir.file("BYCALL.K3");
    ConvertOutcome o = convert_index_to_text(table, dx0, text, true, console);
    ASSERT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
    const auto lines = lines_of(text);
    const auto order = index_records(dx0);
    ASSERT_EQ(lines.size(), 2000u);
    ASSERT_EQ(order.size(), 2000u);
    std::vector<std::string> calls;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QsoRecord r;
        qso_unpack(reinterpret_cast<const std::uint8_t*>(log.records[order[i] - 1].data()), r);
        calls.push_back(std::string(r.calls.data(), 6));
        EXPECT_EQ(lines[i].substr(0, 3), "\"" + std::string(r.calls.data(), 2)) << i;
    }
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    EXPECT_EQ(console.progress_texts.back(), " キー表現式 [" + calls.back() + "] ");

    // The text lines in index order are the lines in record order, texts included, rearranged.
    ASSERT_EQ(convert_table_to_text(table, dir.file("ALL.TXT"), false, "", console).end, ConvertEnd::Done);
    ASSERT_EQ(convert_index_to_text(table, dx0, dir.file("BYCALL.TXT"), false, console).end, ConvertEnd::Done);
    const auto in_order = lines_of(dir.file("ALL.TXT"));
    const auto by_call = lines_of(dir.file("BYCALL.TXT"));
    ASSERT_EQ(by_call.size(), in_order.size());
    for (std::size_t i = 0; i < by_call.size(); ++i) ASSERT_EQ(by_call[i], in_order[order[i] - 1]) << i;
    // Read a few hundred records at a time (the last stretch a short one), the output is the same.
    ASSERT_EQ(convert_index_to_text(table, dx0, dir.file("CHUNKED.TXT"), false, console, 300 * 100).end,
              ConvertEnd::Done);
    EXPECT_EQ(lines_of(dir.file("CHUNKED.TXT")), by_call);

    // An index of a bigger table names records this one does not have.
    ASSERT_EQ(synthetic::write_log(dir.path(), 2001, 3, "BIG"), err::OK);
    ASSERT_EQ(build_index(stem("BIG") + ".DBS", "CALLS", stem("BIG") + ".DX0"), err::OK);
    o = convert_index_to_text(table, stem("BIG") + ".DX0", text, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, err::NEEDS_REBUILD);
    // An index file that is not one.
    o = convert_index_to_text(table, table, text, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_NE(o.exit_code, 0);
}

TEST_F(ConvertModes, RefusedImportLinesNameTheirLine) {
    const std::string table = stem("LOG") + ".DBS";
    ASSERT_EQ(convert_create_table(table).end, ConvertEnd::Done);
    struct Case {
        std::string text;
        bool k3;
        long line;
    };
    const std::string good = text_line("JA1AAA", "990101", "1200J");
    const Case cases[] = {
        // Two good lines (an empty line between them counts), then a date out of range.
        {good + "\r\n\r\n" + good + "\r\n" + text_line("JA1BAD", "991301", "1200J") + "\r\n" + good + "\r\n", false, 4},
        {good + "\r\n" + text_line("JA1BAD", "990101", "2460J") + "\r\n", false, 2},
        {"\"JA1AAA\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"990101\",\"1200J\"\r\nJA1BAD\r\n", true, 2},
        {good + "\r\n" + std::string(600, 'A') + "\r\n", false, 2},  // longer than the line area
    };
    std::uint32_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        write_text(dir.file("IN.TXT"), c.text);
        const ConvertOutcome o = convert_text_to_table(dir.file("IN.TXT"), table, c.k3, console);
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_EQ(o.line, c.line);
        EXPECT_NE(convert_outcome_text(o).find(std::to_string(c.line) + "行目"), std::string::npos);
        // The lines before it stay, and the counts agree.
        expected += o.converted;
        const LogContents log = read_log(stem("LOG"));
        EXPECT_EQ(log.table_count, expected);
        EXPECT_EQ(log.companion_count, expected);
    }
    EXPECT_EQ(expected, 2u + 1u + 1u + 1u);
}

TEST_F(ConvertModes, ImportKeepsTheIndexesComplete) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 500, 5, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    ASSERT_EQ(build_index(table, "CALLS", stem("LOG") + ".DX0"), err::OK);
    ASSERT_EQ(build_index(table, "CODE", stem("LOG") + ".DX1"), err::OK);
    ASSERT_EQ(convert_table_to_text(table, dir.file("A.K3"), true, "", console).end, ConvertEnd::Done);
    ASSERT_EQ(convert_text_to_table(dir.file("A.K3"), table, true, console).end, ConvertEnd::Done);

    const LogContents log = read_log(stem("LOG"));
    EXPECT_EQ(log.table_count, 1000u);
    EXPECT_EQ(log.companion_count, 1000u);
    for (const char* ext : {".DX0", ".DX1"}) {
        auto recs = index_records(stem("LOG") + ext);
        std::sort(recs.begin(), recs.end());
        ASSERT_EQ(recs.size(), 1000u) << ext;
        EXPECT_EQ(recs.front(), 1u);
        EXPECT_EQ(recs.back(), 1000u);
    }
}

TEST_F(ConvertModes, EmptyAndCreate) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 50, 2, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    ASSERT_EQ(build_index(table, "CALLS", stem("LOG") + ".DX0"), err::OK);
    const auto companion_before = file_bytes(stem("LOG") + ".DBR");

    // -c never overwrites a log.
    ConvertOutcome o = convert_create_table(table);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_NE(o.exit_code, 0);
    EXPECT_EQ(read_log(stem("LOG")).table_count, 50u);

    // -x: no records, the file cut after the header, the index emptied, the companion file as it was.
    ASSERT_EQ(convert_empty_table(table).end, ConvertEnd::Done);
    EXPECT_EQ(file_bytes(table).size(), QSO_HEADER_LENGTH + 1u);
    EXPECT_EQ(file_bytes(table).back(), DBF_EOF);
    EXPECT_TRUE(index_records(stem("LOG") + ".DX0").empty());
    EXPECT_EQ(file_bytes(stem("LOG") + ".DBR"), companion_before);

    // -c of a new log beside an old index: the table, its companion file and an empty index.
    std::remove(table.c_str());
    std::remove((stem("LOG") + ".DBR").c_str());
    ASSERT_EQ(synthetic::write_log(dir.path(), 50, 2, "OLD"), err::OK);
    ASSERT_EQ(build_index(stem("OLD") + ".DBS", "CODE", stem("LOG") + ".DX1"), err::OK);
    ASSERT_EQ(convert_create_table(table).end, ConvertEnd::Done);
    DbfTable t;
    ASSERT_EQ(dbf_open(table, t), err::OK);
    EXPECT_EQ(t.header.version, DBF_VERSION_OWN);
    EXPECT_EQ(t.header.record_length, QSO_RECORD_LENGTH);
    EXPECT_EQ(t.record_count(), 0u);
    dbf_close(t);
    CompanionFile c;
    EXPECT_EQ(companion_open(stem("LOG") + ".DBR", c), err::OK);
    companion_close(c);
    EXPECT_TRUE(index_records(stem("LOG") + ".DX1").empty());

    // Missing or damaged tables.
    EXPECT_EQ(convert_empty_table(dir.file("NONE.DBS")).exit_code, err::CANNOT_OPEN);
    write_text(dir.file("JUNK.DBS"), std::string(64, 'x'));
    EXPECT_EQ(convert_empty_table(dir.file("JUNK.DBS")).exit_code, err::NOT_A_TABLE);
    EXPECT_EQ(convert_table_to_text(dir.file("NONE.DBS"), dir.file("O"), false, "", console).exit_code,
              err::CANNOT_OPEN);
    EXPECT_EQ(convert_text_to_table(dir.file("NONE.TXT"), table, false, console).exit_code, err::CANNOT_OPEN);
    EXPECT_EQ(convert_table_to_text(table, dir.file("no/such/dir/O"), false, "", console).exit_code, err::CANNOT_OPEN);
}

TEST_F(ConvertModes, NeverWritesOverItsOwnInput) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 20, 9, "LOG"), err::OK);
    ASSERT_EQ(build_index(stem("LOG") + ".DBS", "CALLS", stem("LOG") + ".DX0"), err::OK);
    const auto table = file_bytes(stem("LOG") + ".DBS");
    const auto companion = file_bytes(stem("LOG") + ".DBR");
    const auto index = file_bytes(stem("LOG") + ".DX0");
    const std::string t = stem("LOG") + ".DBS";
    // Other spellings of the same names: a "./" in the path, lower case.
    const std::string t2 = dir.path() + "/./LOG.DBS";
    const ConvertOutcome outcomes[] = {
        convert_table_to_text(t, t2, false, "", console),
        convert_table_to_text(t, dir.file("log.dbr"), true, "", console),
        convert_index_to_text(t, stem("LOG") + ".DX0", stem("LOG") + ".DX0", false, console),
        convert_text_to_table(t2, t, false, console),
        convert_text_to_table(stem("LOG") + ".DBR", t, false, console),
    };
    for (const ConvertOutcome& o : outcomes) {
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, 1);
    }
    EXPECT_EQ(file_bytes(t), table);
    EXPECT_EQ(file_bytes(stem("LOG") + ".DBR"), companion);
    EXPECT_EQ(file_bytes(stem("LOG") + ".DX0"), index);
}

// Exporting another log onto any file of a live log (named directly, under another name, or
// held by a running system) is refused and the file stays as it was.
TEST_F(ConvertModes, AnExportNeverWritesOverAnyDataFileOfALog) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 20, 9, "LIVE"), err::OK);
    ASSERT_EQ(synthetic::write_log(dir.path(), 3, 4, "OTHER"), err::OK);
    const std::string other = stem("OTHER") + ".DBS";
    ASSERT_EQ(build_index(stem("LIVE") + ".DBS", "CALLS", stem("LIVE") + ".DX0"), err::OK);
    for (const char* ext : {".MST", ".SET", ".DX3"}) write_text(stem("LIVE") + ext, "data of the live log");
    // Copies of a table and of a companion file under names of text files.
    tarnik::testing::write_file(dir.file("TABLE.TXT"), file_bytes(stem("LIVE") + ".DBS"));
    tarnik::testing::write_file(dir.file("TEXTS.TXT"), file_bytes(stem("LIVE") + ".DBR"));
    write_text(dir.file("HELD.TXT"), "a file a running system holds");
    platform::FileLock running;
    ASSERT_EQ(running.acquire(dir.file("HELD.TXT")), platform::LockResult::Locked);

    struct Case {
        const char* target;
        const char* why;
    } cases[] = {
        {"LIVE.DBS", "ログのデータファイル"},
        {"live.dbr", "ログのデータファイル"},
        {"LIVE.DX0", "ログのデータファイル"},
        {"LIVE.MST", "ログのデータファイル"},
        {"LIVE.SET", "ログのデータファイル"},
        {"LIVE.DX3", "ログのデータファイル"},
        {"NEW.DBS", "ログのデータファイル"},  // not there yet: the name alone is enough
        {"TABLE.TXT", "ログのデータファイル"},
        {"TEXTS.TXT", "ログのデータファイル"},
        {"HELD.TXT", "使用中"},
    };
    console.allow_replace = true;  // even an operator who says yes everywhere
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string target = dir.file(c.target);
        const std::string found = platform::vfs().resolve(target);
        const bool existed = platform::vfs().exists(target);
        const auto before = existed ? file_bytes(found) : std::vector<std::uint8_t>{};
        const ConvertOutcome o = convert_table_to_text(other, target, false, "", console);
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, 1);
        EXPECT_NE(o.what.find(c.why), std::string::npos);
        // In index order too (where the live table is also an input).
        EXPECT_EQ(convert_index_to_text(stem("LIVE") + ".DBS", stem("LIVE") + ".DX0", target, true, console).exit_code,
                  1);
        EXPECT_EQ(platform::vfs().exists(target), existed);
        if (existed) {
            EXPECT_EQ(file_bytes(found), before);
        }
    }
    EXPECT_TRUE(console.replace_questions.empty());
}

// An existing text file is replaced only when the operator allows it, and then whole: the
// export goes to a fresh name and takes the file's name at its end. A failed export leaves
// the old file.
TEST_F(ConvertModes, AnExistingOutputIsReplacedOnlyWhenAllowedAndOnlyWhole) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 30, 2, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS", out = dir.file("OUT.TXT");
    write_text(out, "an earlier backup\r\n");
    const auto old = file_bytes(out);
    const auto files_before = std::distance(std::filesystem::directory_iterator(dir.path()), {});

    console.allow_replace = false;
    ConvertOutcome o = convert_table_to_text(table, out, false, "", console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(o.what.find("-y"), std::string::npos);
    EXPECT_EQ(console.replace_questions, std::vector<std::string>{out});
    EXPECT_EQ(file_bytes(out), old);

    console.allow_replace = true;
    {
        FaultVfs fault;
        fault.match = "OUT.TXT~";  // the new file under its fresh name
        fault.writes_left = 0;
        platform::ScopedVfs scoped(fault);
        o = convert_table_to_text(table, out, false, "", console);
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, err::DB_WRITE);
    }
    EXPECT_EQ(file_bytes(out), old);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), files_before);

    o = convert_table_to_text(table, out, false, "", console);
    EXPECT_EQ(o.end, ConvertEnd::Done);
    EXPECT_EQ(lines_of(out).size(), 30u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), files_before);
    // A new file asks nothing.
    console.replace_questions.clear();
    EXPECT_EQ(convert_table_to_text(table, dir.file("NEW.TXT"), false, "", console).end, ConvertEnd::Done);
    EXPECT_TRUE(console.replace_questions.empty());
}

// Records whose companion entry cannot be read are exported with blank texts and reported;
// every other record is still written, and the end says the export is incomplete.
TEST_F(ConvertModes, UnreadableCompanionEntriesStillExportEveryRecord) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 10, 3, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    const std::uint64_t companion_size = file_bytes(stem("LOG") + ".DBR").size();
    // Record 2 points inside the companion header, record 5 at its last byte.
    DbfTable t;
    ASSERT_EQ(dbf_open(table, t), err::OK);
    std::uint8_t ofs[4] = {100, 0, 0, 0};
    ASSERT_EQ(dbf_write_bytes(t, 2, ofs, 1 + qso_ofs::OFS, 4), err::OK);
    const std::uint32_t last = static_cast<std::uint32_t>(companion_size - 1);
    std::memcpy(ofs, &last, 4);
    ASSERT_EQ(dbf_write_bytes(t, 5, ofs, 1 + qso_ofs::OFS, 4), err::OK);
    ASSERT_EQ(dbf_close(t), err::OK);

    for (const bool by_index : {false, true}) {
        SCOPED_TRACE(by_index);
        console.messages.clear();
        const std::string out = dir.file(by_index ? "N.TXT" : "T.TXT");
        if (by_index) {
            ASSERT_EQ(build_index(table, "CALLS", stem("LOG") + ".DX0"), err::OK);
        }
        const ConvertOutcome o = by_index ? convert_index_to_text(table, stem("LOG") + ".DX0", out, false, console)
                                          : convert_table_to_text(table, out, false, "", console);
        EXPECT_EQ(o.end, ConvertEnd::Incomplete);
        EXPECT_EQ(o.exit_code, CONVERT_INCOMPLETE_EXIT);
        EXPECT_EQ(o.converted, 10u);
        EXPECT_EQ(o.without_texts, 2u);
        EXPECT_NE(convert_outcome_text(o).find("不完全"), std::string::npos);
        const auto lines = lines_of(out);
        ASSERT_EQ(lines.size(), 10u);
        for (const auto& l : lines) EXPECT_EQ(l.size(), 200u);
        ASSERT_EQ(console.messages.size(), 2u);
        std::string both = console.messages[0] + console.messages[1];
        EXPECT_NE(both.find("レコード 2 "), std::string::npos);
        EXPECT_NE(both.find("レコード 5 "), std::string::npos);
        if (!by_index) {
            EXPECT_EQ(lines[1].substr(64), std::string(136, ' '));
        }
    }
}

// A FIFO named as table or text is refused at once instead of waiting for a writer.
TEST_F(ConvertModes, AFifoIsRefusedWithoutBlocking) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 3, 3, "LOG"), err::OK);
    ASSERT_EQ(::mkfifo(dir.file("PIPE.DBS").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.file("PIPE.TXT").c_str(), 0600), 0);
    EXPECT_EQ(convert_table_to_text(dir.file("PIPE.DBS"), dir.file("OUT.TXT"), false, "", console).exit_code,
              err::CANNOT_OPEN);
    EXPECT_EQ(convert_text_to_table(dir.file("PIPE.TXT"), stem("LOG") + ".DBS", false, console).exit_code,
              err::CANNOT_OPEN);
    EXPECT_EQ(convert_text_to_table(stem("LOG") + ".DBS", dir.file("PIPE.DBS"), false, console).end,
              ConvertEnd::Failed);
    EXPECT_EQ(convert_empty_table(dir.file("PIPE.DBS")).end, ConvertEnd::Failed);
}

// -c never creates through a link, not even one that leads nowhere yet.
TEST_F(ConvertModes, CreateRefusesADanglingLink) {
    TempDir elsewhere;
    const std::string target = elsewhere.file("PLANTED");
    ASSERT_EQ(::symlink(target.c_str(), (stem("NEW") + ".DBR").c_str()), 0);
    const ConvertOutcome o = convert_create_table(stem("NEW") + ".DBS");
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_FALSE(platform::vfs().exists(target));
    EXPECT_FALSE(platform::vfs().exists(stem("NEW") + ".DBS"));
}

// Exports only read their inputs: a log on read-only media goes out in both orders.
TEST_F(ConvertModes, ExportsWorkOnReadOnlyFiles) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 12, 3, "LOG"), err::OK);
    ASSERT_EQ(build_index(stem("LOG") + ".DBS", "CALLS", stem("LOG") + ".DX0"), err::OK);
    // The log's files open for reading only, as on a write-protected disk.
    struct ReadOnlyMedia final : tarnik::testing::PassThroughVfs {
        std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode,
                                                   int& err) override {
            if (mode != platform::OpenMode::ReadOnly && path.find("LOG.") != std::string::npos) {
                err = EROFS;
                return nullptr;
            }
            return PassThroughVfs::open(path, mode, err);
        }
    } media;
    platform::ScopedVfs scoped(media);
    EXPECT_EQ(convert_table_to_text(stem("LOG") + ".DBS", dir.file("T.TXT"), false, "", console).end, ConvertEnd::Done);
    const ConvertOutcome o =
        convert_index_to_text(stem("LOG") + ".DBS", stem("LOG") + ".DX0", dir.file("N.TXT"), true, console);
    EXPECT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
    EXPECT_EQ(lines_of(dir.file("N.TXT")).size(), 12u);
}

TEST_F(ConvertModes, TablesInUseAreNotWritten) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 5, 9, "LOG"), err::OK);
    const std::string t = stem("LOG") + ".DBS";
    ASSERT_EQ(convert_table_to_text(t, dir.file("A.TXT"), false, "", console).end, ConvertEnd::Done);
    const auto before = file_bytes(t);
    platform::FileLock running;  // the system, started on this log
    ASSERT_EQ(running.acquire(t), platform::LockResult::Locked);
    EXPECT_EQ(convert_text_to_table(dir.file("A.TXT"), t, false, console).exit_code, 1);
    EXPECT_EQ(convert_empty_table(t).exit_code, 1);
    EXPECT_EQ(file_bytes(t), before);
    // Reading it is harmless.
    EXPECT_EQ(convert_table_to_text(t, dir.file("B.TXT"), false, "", console).end, ConvertEnd::Done);
    running.release();
    EXPECT_EQ(convert_empty_table(t).end, ConvertEnd::Done);
}

TEST_F(ConvertModes, OtherTablesAreConvertedByteForByte) {
    // A plain dBASE III table, and one of this system's own form that is not a QSO table.
    for (const std::uint8_t version : {DBF_VERSION_DBASE3, DBF_VERSION_OWN}) {
        SCOPED_TRACE(static_cast<int>(version));
        const std::string table = dir.file("OTHER.DBF");
        ASSERT_EQ(dbf_create(table, version, {{"CALL", 6}, {"NOTE", 10}}), err::OK);
        write_text(dir.file("IN.TXT"), "JA1ABCfirst note\r\nJH2XYZ\r\n");
        ASSERT_EQ(convert_text_to_table(dir.file("IN.TXT"), table, false, console).end, ConvertEnd::Done);
        ASSERT_EQ(convert_table_to_text(table, dir.file("OUT.TXT"), true, "", console).end, ConvertEnd::Done);
        const auto lines = lines_of(dir.file("OUT.TXT"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "JA1ABCfirst note");
        EXPECT_EQ(lines[1], "JH2XYZ          ");  // padded with blanks as it was read

        // K3 lines belong to QSO tables only; nothing is appended.
        const ConvertOutcome o = convert_text_to_table(dir.file("IN.TXT"), table, true, console);
        EXPECT_EQ(o.exit_code, err::NOT_A_TABLE);
        DbfTable t;
        ASSERT_EQ(dbf_open(table, t), err::OK);
        EXPECT_EQ(t.record_count(), 2u);
        dbf_close(t);
    }
    EXPECT_TRUE(console.messages.empty());  // no companion file is looked for
}

TEST_F(ConvertModes, EscStopsBetweenRecords) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 20, 4, "LOG"), err::OK);
    const std::string table = stem("LOG") + ".DBS";
    console.stop_after = 5;
    ConvertOutcome o = convert_table_to_text(table, dir.file("OUT.TXT"), false, "", console);
    EXPECT_EQ(o.end, ConvertEnd::Stopped);
    EXPECT_NE(o.exit_code, 0);
    EXPECT_EQ(o.converted, 5u);
    EXPECT_EQ(lines_of(dir.file("OUT.TXT")).size(), 5u);

    ASSERT_EQ(convert_create_table(stem("NEW") + ".DBS").end, ConvertEnd::Done);
    console.polls = 0;
    console.stop_after = 3;
    o = convert_text_to_table(dir.file("OUT.TXT"), stem("NEW") + ".DBS", false, console);
    EXPECT_EQ(o.end, ConvertEnd::Stopped);
    const LogContents log = read_log(stem("NEW"));
    EXPECT_EQ(o.converted, 3u);
    EXPECT_EQ(log.table_count, 3u);
    EXPECT_EQ(log.companion_count, 3u);
}

TEST_F(ConvertModes, WriteFailuresAreReportedAndLeaveTheLogConsistent) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 300, 6, "SRC"), err::OK);
    ASSERT_EQ(convert_table_to_text(stem("SRC") + ".DBS", dir.file("IN.TXT"), false, "", console).end,
              ConvertEnd::Done);
    const std::string table = stem("LOG") + ".DBS";
    ASSERT_EQ(convert_create_table(table).end, ConvertEnd::Done);
    {
        FaultVfs fault;
        fault.match = "LOG.DBS";
        fault.writes_left = 10;  // one write per batch of ten records
        platform::ScopedVfs scoped(fault);
        const ConvertOutcome o =
            convert_text_to_table(dir.file("IN.TXT"), table, false, console, 10 * QSO_RECORD_LENGTH);
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, err::DB_WRITE);
        EXPECT_GT(o.converted, 0u);
        EXPECT_LT(o.converted, 300u);
        EXPECT_EQ(o.converted % 10, 0u) << "whole batches only";
        EXPECT_EQ(o.line, static_cast<long>(o.converted) + 1) << "the first line not appended";
    }
    const LogContents log = read_log(stem("LOG"));
    EXPECT_EQ(log.table_count, log.companion_count);
    const LogContents src = read_log(stem("SRC"));
    ASSERT_GT(log.table_count, 0u);
    EXPECT_TRUE(std::equal(log.records.begin(), log.records.end(), src.records.begin()));
    EXPECT_EQ(file_bytes(table).size(), QSO_HEADER_LENGTH + log.table_count * QSO_RECORD_LENGTH + 1u);

    // A text file that cannot be written completely is not a success.
    FaultVfs fault;
    fault.match = "OUT.TXT";
    fault.writes_left = 0;
    platform::ScopedVfs scoped(fault);
    const ConvertOutcome o = convert_table_to_text(stem("SRC") + ".DBS", dir.file("OUT.TXT"), true, "", console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, err::DB_WRITE);
}

// An import cut short by a full disk, whose indexes cannot be rebuilt either: the indexes
// go (the next start builds them) and the operator is told, besides the import's own report.
TEST_F(ConvertModes, AFullDiskDuringAnImportSaysWhatBecameOfTheIndexes) {
    ASSERT_EQ(synthetic::write_log(dir.path(), 50, 6, "SRC"), err::OK);
    ASSERT_EQ(convert_table_to_text(stem("SRC") + ".DBS", dir.file("IN.TXT"), false, "", console).end,
              ConvertEnd::Done);
    ASSERT_EQ(convert_create_table(stem("LOG") + ".DBS").end, ConvertEnd::Done);
    ASSERT_EQ(build_index(stem("LOG") + ".DBS", "CALLS", stem("LOG") + ".DX0"), err::OK);
    {
        FaultVfs fault;
        fault.match = "LOG.D";  // the table, the companion file and the new index: the disk is full
        fault.writes_left = 20;
        fault.fail_times = 1000;
        platform::ScopedVfs scoped(fault);
        // Four records a batch, so that the disk fills in the middle of the import.
        const ConvertOutcome o =
            convert_text_to_table(dir.file("IN.TXT"), stem("LOG") + ".DBS", false, console, 4 * QSO_RECORD_LENGTH);
        EXPECT_EQ(o.end, ConvertEnd::Failed);
        EXPECT_EQ(o.exit_code, err::DB_WRITE);
    }
    EXPECT_FALSE(platform::vfs().exists(stem("LOG") + ".DX0"));
    ASSERT_FALSE(console.messages.empty());
    EXPECT_NE(console.messages.back().find("インデックス"), std::string::npos);
    EXPECT_NE(console.messages.back().find("LOG.DX0"), std::string::npos);
}

TEST_F(ConvertModes, RequestsWithTheWrongFileCountDoNothing) {
    ConvertRequest req;
    req.mode = ConvertMode::CreateTable;
    req.files = {stem("A") + ".DBS", stem("B") + ".DBS"};
    EXPECT_EQ(convert_run(req, console).end, ConvertEnd::Failed);
    EXPECT_FALSE(platform::vfs().exists(stem("A") + ".DBS"));
    req.files.pop_back();
    EXPECT_EQ(convert_run(req, console).end, ConvertEnd::Done);
    EXPECT_TRUE(platform::vfs().exists(stem("A") + ".DBR"));
}

}  // namespace

namespace {

// A log of what the entry screen can store that the synthetic logs do not hold: a date the
// month does not have (the field check has no month-length rule), a blank date and time, Shift-JIS
// names and texts, blank reports.
void write_awkward_log(const std::string& stem_path) {
    ASSERT_EQ(convert_create_table(stem_path + ".DBS").end, ConvertEnd::Done);
    DbfTable t;
    ASSERT_EQ(dbf_open(stem_path + ".DBS", t), err::OK);
    CompanionFile c;
    ASSERT_EQ(companion_open(stem_path + ".DBR", c), err::OK);
    struct Q {
        const char* call;
        std::array<std::uint8_t, 3> date;
        std::array<std::uint8_t, 2> time;
        const char* name;
        const char* qth;
        const char* rmks;
    } qsos[] = {
        {"JA1ABC", {24 | 0x80, 2, 31}, {12, 34}, "田中", "東京都", "FB"},
        {"JA2XYZ", {0x80, 0, 0}, {0, 0}, "", "", ""},                           // blank date and time
        {"JH3AAA", {99, 12, 31}, {23, 59 | 0x80}, "ﾀﾛｳ", "大阪", "ﾃｽﾄ \"q\""},  // 1999, UTC
    };
    for (const Q& q : qsos) {
        QsoRecord r = QsoRecord::blank();
        set_field(r.calls, q.call);
        set_field(r.name, q.name);
        r.freq = freq_pack("7.050  ");
        set_field(r.mode, "CW");
        r.date = q.date;
        r.time = q.time;
        r.rst = {59, '9', 0, ' '};
        CompanionEntry e = companion_build(q.qth, q.rmks, "");
        ASSERT_EQ(qso_append_contact(t, c, r, e), err::OK);
    }
    ASSERT_EQ(companion_commit(c), err::OK);
    ASSERT_EQ(companion_close(c), err::OK);
    ASSERT_EQ(dbf_commit(t), err::OK);
    ASSERT_EQ(dbf_close(t), err::OK);
}

// The same text with every CR LF turned into `end`.
std::string with_line_ends(const std::vector<std::uint8_t>& bytes, const std::string& end) {
    std::string s(bytes.begin(), bytes.end()), out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += end;
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace

// Export then import gives the log back, whatever the dates held and whatever line ends the
// text got on its way (a Linux editor writes LF, an old Mac CR).
TEST_F(ConvertModes, AwkwardLogsComeBackWhateverTheLineEnds) {
    write_awkward_log(stem("SRC"));
    const LogContents src = read_log(stem("SRC"));
    ASSERT_EQ(src.table_count, 3u);
    int copies = 0;
    for (const bool k3 : {false, true}) {
        const std::string text = dir.file(k3 ? "OUT.K3" : "OUT.TXT");
        ASSERT_EQ(convert_table_to_text(stem("SRC") + ".DBS", text, k3, "", console).end, ConvertEnd::Done);
        const auto exported = file_bytes(text);
        for (const char* end : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(std::string(k3 ? "K3 " : "text ") + (end[0] == '\n' ? "LF" : end[1] ? "CR LF" : "CR"));
            write_text(dir.file("IN.TXT"), with_line_ends(exported, end));
            const std::string copy = stem(("COPY" + std::to_string(++copies)).c_str());
            ASSERT_EQ(convert_create_table(copy + ".DBS").end, ConvertEnd::Done);
            const ConvertOutcome o = convert_text_to_table(dir.file("IN.TXT"), copy + ".DBS", k3, console);
            ASSERT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
            EXPECT_EQ(o.converted, 3u);
            const LogContents got = read_log(copy);
            EXPECT_EQ(got.records, src.records);
            EXPECT_EQ(got.texts, src.texts);
        }
    }
}

TEST_F(ConvertModes, AnEndMarkerBeforeTheFirstLineEndIsReported) {
    const std::string table = stem("LOG") + ".DBS";
    ASSERT_EQ(convert_create_table(table).end, ConvertEnd::Done);
    write_text(dir.file("IN.TXT"), text_line("JA1AAA", "990101", "1200J") + "\x1a\r\n");
    ConvertOutcome o = convert_text_to_table(dir.file("IN.TXT"), table, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_EQ(o.line, 1);
    EXPECT_NE(convert_outcome_text(o).find("1AH"), std::string::npos);
    // The marker after a line end is the usual end of a DOS text.
    write_text(dir.file("IN.TXT"), text_line("JA1AAA", "990101", "1200J") + "\r\n\x1a");
    o = convert_text_to_table(dir.file("IN.TXT"), table, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Done) << convert_outcome_text(o);
    EXPECT_EQ(o.converted, 1u);
}

// Tables that are not QSO tables go to text byte for byte, or are refused: a master file's
// band marks (binary words) would come back as blanks, which read as worked and confirmed.
TEST_F(ConvertModes, OtherTablesRoundTripExactlyOrAreRefused) {
    const std::string plain = dir.file("PLAIN.DBF");
    ASSERT_EQ(dbf_create(plain, DBF_VERSION_DBASE3, {{"CALL", 6}, {"NOTE", 4}}), err::OK);
    {
        DbfTable t;
        ASSERT_EQ(dbf_open(plain, t), err::OK);
        const std::uint8_t rec1[10] = {'J', 'A', '1', 'A', 'B', 'C', 'x', ' ', ' ', 0x82};  // a lone lead byte
        const std::uint8_t rec2[10] = {'J', 'H', '2', ' ', ' ', ' ', 0x93, 0xFA, 0xB1, ' '};
        ASSERT_EQ(dbf_append(t, rec1), err::OK);
        ASSERT_EQ(dbf_append(t, rec2), err::OK);
        ASSERT_EQ(dbf_commit(t), err::OK);
        dbf_close(t);
    }
    ASSERT_EQ(convert_table_to_text(plain, dir.file("PLAIN.TXT"), false, "", console).end, ConvertEnd::Done);
    const std::string copy = dir.file("COPY.DBF");
    ASSERT_EQ(dbf_create(copy, DBF_VERSION_DBASE3, {{"CALL", 6}, {"NOTE", 4}}), err::OK);
    ASSERT_EQ(convert_text_to_table(dir.file("PLAIN.TXT"), copy, false, console).end, ConvertEnd::Done);
    auto records = [](const std::string& path) {
        const auto b = file_bytes(path);
        const std::size_t header = b[8] | (b[9] << 8);
        return std::vector<std::uint8_t>(b.begin() + static_cast<long>(header), b.end());
    };
    EXPECT_EQ(records(copy), records(plain));

    // A line longer than the record is refused, never cut.
    write_text(dir.file("LONG.TXT"), "JA1ABCnote and more\r\n");
    ConvertOutcome o = convert_text_to_table(dir.file("LONG.TXT"), copy, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.line, 1);

    // A table with binary bytes (here a mark word of zeros) is refused both ways.
    const std::string master = dir.file("MARKS.DBF");
    ASSERT_EQ(dbf_create(master, DBF_VERSION_DBASE3, {{"CODE", 6}, {"MARKS", 4}}), err::OK);
    {
        DbfTable t;
        ASSERT_EQ(dbf_open(master, t), err::OK);
        const std::uint8_t rec[10] = {'1', '0', '0', '1', ' ', ' ', 0, 0, 0, 0};
        ASSERT_EQ(dbf_append(t, rec), err::OK);
        ASSERT_EQ(dbf_commit(t), err::OK);
        dbf_close(t);
    }
    const auto before = file_bytes(master);
    o = convert_table_to_text(master, dir.file("MARKS.TXT"), false, "", console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(o.exit_code, 1);
    EXPECT_NE(convert_outcome_text(o).find("レコード 1"), std::string::npos) << convert_outcome_text(o);
    write_text(dir.file("IN.TXT"), "1002        \r\n");
    o = convert_text_to_table(dir.file("IN.TXT"), master, false, console);
    EXPECT_EQ(o.end, ConvertEnd::Failed);
    EXPECT_EQ(file_bytes(master), before);
}

// A QSO table written by a dBASE tool (version byte 3) is a log to the conversions as it is to
// start-up: its lines are QSO lines with the companion file's texts.
TEST_F(ConvertModes, AVersion3TableWithTheQsoFieldsIsAQsoTable) {
    write_awkward_log(stem("OWN"));
    const std::string table = stem("DB3") + ".DBS";
    ASSERT_EQ(dbf_create(table, DBF_VERSION_DBASE3, qso_fields()), err::OK);
    ASSERT_EQ(companion_create(stem("DB3") + ".DBR"), err::OK);
    ASSERT_EQ(convert_table_to_text(stem("OWN") + ".DBS", dir.file("OWN.TXT"), false, "", console).end,
              ConvertEnd::Done);
    ASSERT_EQ(convert_text_to_table(dir.file("OWN.TXT"), table, false, console).end, ConvertEnd::Done);
    ASSERT_EQ(convert_table_to_text(table, dir.file("DB3.TXT"), false, "", console).end, ConvertEnd::Done);
    EXPECT_EQ(file_bytes(dir.file("DB3.TXT")), file_bytes(dir.file("OWN.TXT")));
    EXPECT_EQ(lines_of(dir.file("DB3.TXT"))[0].size(), QSO_TEXT_LINE_LENGTH);
}
