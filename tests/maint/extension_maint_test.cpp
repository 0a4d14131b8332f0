// The extension table through the maintenance operations: a pack drops the rows of the QSOs it
// removes, a sort needs nothing (rows are found by the QSO's natural key), a join brings the
// source's rows of the QSOs it takes, the backup carries the table and the restore brings it
// back; the checker reports rows whose QSO is gone as harmless and a damaged table as an error.
#include "maint_test_support.h"

#include "db/extension_table.h"
#include "maint/backup_ops.h"
#include "maint/qso_ops.h"
#include "platform/file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarnik::testing {
namespace {

using namespace maint;

std::string key_of(DbfTable& t, std::uint32_t n) {
    std::uint8_t d[QSO_DATA_LENGTH];
    EXPECT_EQ(dbf_read(t, n, d), err::OK);
    return extension_key_of_data(d);
}

// Rows giving record n of the table the whole call given.
void put_calls(DbfTable& t, const std::vector<std::pair<std::uint32_t, std::string>>& calls) {
    ExtensionTable x;
    ASSERT_EQ(x.open(extension_path_of(t.path)), err::OK);
    for (const auto& [n, call] : calls) {
        ExtensionEntry e;
        e.call = call;
        e.of(Service::Lotw).sent = true;
        ASSERT_EQ(x.put(key_of(t, n), e), err::OK);
    }
    ASSERT_EQ(x.commit(), err::OK);
    ASSERT_EQ(x.close(), err::OK);
}

// The whole call of each record of the table from the extension table ("" for none).
std::vector<std::string> calls_of(DbfTable& t) {
    ExtensionRows rows;
    EXPECT_EQ(extension_load(extension_path_of(t.path), rows), err::OK);
    std::vector<std::string> out;
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        auto it = rows.find(key_of(t, n));
        out.push_back(it == rows.end() ? "" : it->second.call);
    }
    return out;
}

std::size_t rows_in(const std::string& path) {
    ExtensionRows rows;
    EXPECT_EQ(extension_load(path, rows), err::OK);
    return rows.size();
}

TEST(ExtensionMaint, APackDropsTheRowsOfDeletedQsosAndASortKeepsEveryRowWithItsQso) {
    MaintLog log(6);
    put_calls(log.qso, {{2, "8J3OLYMPIC"}, {3, "FP/G4EAG"}, {5, "HB0/OK6DJ/P"}});
    const std::string dbx = extension_path_of(log.qso.path);
    dbf_mark_deleted(log.qso, 3);
    ASSERT_EQ(dbf_commit(log.qso), err::OK);
    // Before the pack the deleted QSO's row is reported, as harmless.
    const CheckReport marked = check_data_folder(log.paths);
    EXPECT_EQ(marked.errors(), 0u) << check_report_text(marked);
    EXPECT_NE(check_report_text(marked).find("1 of 3 rows belong to no QSO"), std::string::npos)
        << check_report_text(marked);

    std::vector<std::uint8_t> work(10242);
    ASSERT_EQ(pack_deleted_qsos(log.files, work.data(), work.size()), err::OK);
    EXPECT_EQ(rows_in(dbx), 2u);
    EXPECT_EQ(calls_of(log.qso), (std::vector<std::string>{"", "8J3OLYMPIC", "", "HB0/OK6DJ/P", ""}));

    ASSERT_EQ(sort_qsos_by_date_time(log.files), err::OK);
    std::vector<std::string> sorted = calls_of(log.qso);
    std::erase(sorted, "");
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<std::string>{"8J3OLYMPIC", "HB0/OK6DJ/P"}));
    log.close();
    EXPECT_TRUE(log.clean()) << check_report_text(check_data_folder(log.paths));
}

TEST(ExtensionMaint, AJoinBringsTheSourcesRowsOfTheQsosItTakes) {
    MaintLog log(0), source(0);
    source.add("8J3OLYM", 2020, 7, 24, 10, 0);
    source.add("BW2/JA1", 2020, 7, 24, 11, 0);
    put_calls(source.qso, {{1, "8J3OLYMPIC"}, {2, "BW2/JA1QQV"}});
    source.close();
    DbfTable src;
    CompanionFile src_comp;
    ASSERT_EQ(dbf_open(source.paths.qso_table, src, DbfAccess::ReadOnly), err::OK);
    ASSERT_EQ(companion_open(source.paths.companion, src_comp, DbfAccess::ReadOnly), err::OK);
    JoinRequest r;
    r.first = r.last = 2;
    EXPECT_EQ(join_qsos(log.files, src, src_comp, r).appended, 1u);
    dbf_close(src);
    companion_close(src_comp);
    EXPECT_EQ(calls_of(log.qso), std::vector<std::string>{"BW2/JA1QQV"});
    EXPECT_EQ(rows_in(extension_path_of(log.qso.path)), 1u) << "only the row of the QSO taken";
    log.close();
    EXPECT_TRUE(log.clean());
}

TEST(ExtensionMaint, TheBackupCarriesTheTableAndTheRestoreBringsItBack) {
    MaintLog original(20, 10, 9);
    put_calls(original.qso, {{4, "8J3OLYMPIC"}, {17, "SN2012FUD"}});
    TempDir disk;
    BackupDialogue d;
    const BackupOutcome o = backup_log(original.qso, original.comp, disk.path(), 1, 200, 0, d);
    ASSERT_TRUE(o.complete);
    EXPECT_EQ(rows_in(backup_extension_name(disk.path())), 2u);

    MaintLog target(3, 10, 1);
    RestoreBuild b;
    ASSERT_EQ(b.begin(target.paths.qso_table, target.paths.companion), err::OK);
    ASSERT_EQ(b.add_file(backup_file_name(disk.path(), 1), 1), RestoreBuild::FileResult::Added);
    ASSERT_EQ(b.finish(target.files), err::OK);
    EXPECT_EQ(calls_of(target.qso), calls_of(original.qso));
    target.close();
    EXPECT_TRUE(target.clean()) << check_report_text(check_data_folder(target.paths));
}

TEST(ExtensionMaint, ADamagedTableIsAnErrorOfTheCheckAndALogWithoutOneIsClean) {
    MaintLog log(3);
    log.close();
    EXPECT_TRUE(log.clean()) << "no extension table is no finding";
    {
        std::ofstream out(log.paths.extension, std::ios::binary);
        out << "not a table at all, but long enough to look like a header of one.............";
    }
    const CheckReport r = check_data_folder(log.paths);
    EXPECT_EQ(r.errors(), 1u) << check_report_text(r);
    EXPECT_NE(check_report_text(r).find(".DBX"), std::string::npos);
}

}  // namespace
}  // namespace tarnik::testing
