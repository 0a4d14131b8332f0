// ADIF import onto a disk that fills up: the count told is what the table holds, and the
// log's files agree with each other afterwards (an index that could not be built again is
// removed, for the system's start to build).
#include <gtest/gtest.h>

#include <string>

#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/integrity_check.h"
#include "exchange/adif_log.h"
#include "platform/fault_vfs.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

// Writes n generated QSOs and builds their indexes. The files go to whichever file system is in
// force at the call: the real disk for the first log, the simulated one for "/log" once ScopedVfs
// exists.
void make_indexed_log(const std::string& folder, std::size_t n, std::uint64_t seed) {
    ASSERT_EQ(synthetic::write_log(folder, n, seed), err::OK);
    StandardIndexPaths paths;
    paths.qso_table = folder + "/TARNIK.DBS";
    paths.master_table = folder + "/TARNIK.MST";
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) paths.index[i] = folder + "/TARNIK.DX" + std::to_string(i);
    IndexSlots slots;
    IndexRebuildContext ctx;
    ctx.starting_up = true;
    rebuild_standard_indexes(slots, paths, 3, ctx);
    index_slots_close(slots);
}

std::uint32_t count_of(const std::string& table) {
    DbfTable t;
    EXPECT_EQ(dbf_open(table, t, DbfAccess::ReadOnly), err::OK);
    const std::uint32_t n = t.record_count();
    dbf_close(t);
    return n;
}

}  // namespace

TEST(AdifImportFullDisk, TheCountToldIsWhatTheTableHoldsAndTheIndexesAgree) {
    // The file to import, exported from another log on the real disk.
    TempDir dir;
    make_indexed_log(dir.path(), 1200, 5);
    ExportSummary ex;
    std::string error;
    ASSERT_TRUE(export_log(log_paths(dir.path()), dir.file("in.adi"), 0, 0, ex, error)) << error;
    // The export is read into memory while the real disk is still in force; a few lines on, the
    // platform's file calls go to the simulated one.
    const std::string adi = read_whole_file(dir.file("in.adi"));

    platform::FaultVfs vfs;
    platform::ScopedVfs scoped(vfs);
    vfs.put("/in.adi", std::vector<std::uint8_t>(adi.begin(), adi.end()));
    make_indexed_log("/log", 30, 6);
    // This image is put back before every round, so each import starts from the same 30 QSOs.
    const platform::FaultVfs::FileImage base = vfs.image();
    const std::uint64_t used = vfs.used_bytes();
    {
        ImportSummary all;
        ASSERT_TRUE(import_log("/in.adi", log_paths("/log/TARNIK.DBS"), all, error)) << error;
        ASSERT_EQ(all.imported, 1200u);
    }
    // Measured at the peak, not at the end, so space needed only for a while during the import
    // counts too.
    const std::uint64_t growth = vfs.peak_bytes() - used;
    unsigned sizes = 0, refused = 0;
    // The step gives at most 97 sizes, and the 1 added keeps it above zero: a growth of 97000
    // gives steps of 1001, from 0 to 96096.
    for (std::uint64_t room = 0; room < growth; room += growth / 97 + 1) {
        SCOPED_TRACE(std::to_string(room) + " bytes free");
        vfs.load(base);
        vfs.set_disk_size(used + room);
        ImportSummary s;
        error.clear();
        const bool done = import_log("/in.adi", log_paths("/log/TARNIK.DBS"), s, error);
        // The limit is lifted before the checks, so they do not run on a full disk.
        vfs.set_disk_size(0);
        ++sizes;
        const std::uint32_t held = count_of("/log/TARNIK.DBS") - 30;
        EXPECT_EQ(s.imported, held);
        if (!done) {
            ++refused;
            // The full stop before the number makes the match exact: "5 件" alone would also be
            // found in "125 件".
            EXPECT_NE(error.find("。" + std::to_string(held) + " 件まで取り込みました"), std::string::npos) << error;
        }
        CheckPaths p = check_paths_of("/log/TARNIK");
        p.master.clear();
        p.settings.clear();
        // Only the first two index slots stay in the check.
        for (int k = 2; k < 5; ++k) p.index[static_cast<std::size_t>(k)].clear();
        for (const CheckFinding& f : check_data_folder(p).findings) {
            if (f.severity != CheckSeverity::Error) continue;
            const bool removed_index = f.what.find("start-up rebuilds it") != std::string::npos;
            EXPECT_TRUE(removed_index) << f.file << ": " << f.what;
        }
    }
    std::printf("[ full disk] ADIF import: %u disk sizes, %u imports cut short\n", sizes, refused);
    // Without this the test could pass although no import had been cut short.
    EXPECT_GT(refused, 0u);
}
