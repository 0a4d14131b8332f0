/*
 * Builds a small master file from TSV rows in a temporary folder and opens it with its three
 * indexes into the shared test log files, where the lookups find it once attach() has been called.
 */
#include "field_test_support.h"

#include "db/master_seed.h"

namespace tarnik::testing {

const char8_t SMALL_MASTER_ROWS[] =
    u8"0101\t4\tｻｯ\t8\t札幌市\t\t\n"
    u8"010101\t6\tﾁｭ\t8\t札幌市中央区\t\t\n"
    u8"01001\t5\tｱｶ\t8\t阿寒郡\t\t\n"
    u8"1001\t4\tﾁﾖ\t1\t千代田区\t\t\n"
    u8"500A  \t3\tVE\t \tCanada\t1\tVE VA\n";

SmallMaster::SmallMaster(std::u8string_view rows) {
    const std::string tsv = std::string("code\tflg\thed\teria\tname\tadif_dxcc\tprefixes\n") +
                            std::string(reinterpret_cast<const char*>(rows.data()), rows.size());
    // The order of paths.indexes is fixed: code, kind with code, then kind with hed and eria. Each
    // must be opened into its matching slot.
    const SeedMasterPaths paths = seed_master_paths(dir_.file("TARNIK.MST"));
    std::string error;
    EXPECT_EQ(create_master_from_tsv(tsv, paths, {}, error), 0) << error;
    EXPECT_EQ(dbf_open(paths.master, table), 0);
    EXPECT_EQ(ndx_open(paths.indexes[0], by_code), 0);
    EXPECT_EQ(ndx_open(paths.indexes[1], by_flg_code), 0);
    EXPECT_EQ(ndx_open(paths.indexes[2], by_flg_hed_eria), 0);
}

SmallMaster::~SmallMaster() {
    ndx_close(by_flg_hed_eria);
    ndx_close(by_flg_code);
    ndx_close(by_code);
    dbf_close(table);
}

// Short codes need their trailing blanks, as in "01001 ".
std::uint32_t SmallMaster::record_of(std::string_view code) { return ndx_seek(by_code, code, 6); }

void SmallMaster::attach() { attach_test_log_files(); }

}  // namespace tarnik::testing
