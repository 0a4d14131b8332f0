// The text conversions on a disk that fills up at every size: the export (-t) replaces the
// last export only when it is complete, the import (-s) keeps what the log held and the
// batches before the failure, and each names the file it could not write.
#include "harness_support.h"

#include "db/convert.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "support/synthetic_log.h"

#include <gtest/gtest.h>

namespace tarnik::harness {
namespace {

using platform::FaultVfs;

// The export test needs a yes because /log/LOG.TXT is already there; the import test makes do with
// the plain console.
struct Replacing final : ConvertConsole {
    bool replace_allowed(const std::string&) override { return true; }  // -y
};

// A missing file and an empty one both give an empty string.
std::string bytes_of(FaultVfs& vfs, const std::string& path) {
    std::vector<std::uint8_t> b;
    if (!vfs.get(path, b)) return {};
    return std::string(b.begin(), b.end());
}

TEST(ConversionFullDisk, TheExportReplacesTheLastOneOnlyWhole) {
    FaultVfs vfs;
    platform::ScopedVfs scoped(vfs);
    make_log("/log", 150, 20, 3);
    const CheckPaths p = log_paths();
    vfs.put("/log/LOG.TXT", {'L', 'A', 'S', 'T', '\r', '\n'});
    const FaultVfs::FileImage base = vfs.image();
    const std::uint64_t used = vfs.used_bytes();
    Replacing console;
    ASSERT_EQ(convert_table_to_text(p.qso_table, "/log/LOG.TXT", false, "", console).end, ConvertEnd::Done);
    const std::string whole = bytes_of(vfs, "/log/LOG.TXT");
    // The peak is what counts, not the final size, since the last export has to stay on the disk
    // until the new one is complete.
    const std::uint64_t growth = vfs.peak_bytes() - used;
    unsigned sizes = 0, cut = 0;
    // The step gives at most 120 sizes, and its + 1 keeps it above zero when growth is below 120.
    // A growth of 12000 makes steps of 101 and 119 sizes.
    for (std::uint64_t room = 0; room < growth; room += growth / 120 + 1) {
        // Every size starts from the same image; otherwise an export that succeeded would have
        // replaced the LAST that later sizes look for.
        vfs.load(base);
        vfs.set_disk_size(used + room);
        const ConvertOutcome o = convert_table_to_text(p.qso_table, "/log/LOG.TXT", false, "", console);
        const unsigned failures = vfs.failures();
        vfs.set_disk_size(0);
        ++sizes;
        const std::string now = bytes_of(vfs, "/log/LOG.TXT");
        if (o.end == ConvertEnd::Done) {
            EXPECT_EQ(now, whole) << room;
            continue;
        }
        ++cut;
        EXPECT_GT(failures, 0u);
        EXPECT_EQ(now, "LAST\r\n") << room << ": the last export was not kept";
        // A search instead of a comparison, so that the path may also be that of the temporary
        // LOG.TXT~.
        EXPECT_NE(o.path.find("LOG.TXT"), std::string::npos) << room << ": " << o.path;
        for (const std::string& name : vfs.names())
            EXPECT_TRUE(name.find("LOG.TXT~") == std::string::npos) << room << ": " << name << " left behind";
    }
    std::printf("[ full disk] -t export: %u disk sizes, %u exports cut short\n", sizes, cut);
    // Without a single cut export the loop would have tested nothing.
    EXPECT_GT(cut, 0u);
}

TEST(ConversionFullDisk, TheImportKeepsTheLogAndItsWholeBatches) {
    FaultVfs vfs;
    platform::ScopedVfs scoped(vfs);
    make_log("/log", 40, 20, 4);
    const CheckPaths p = log_paths();
    {
        TextFile f;
        ASSERT_EQ(text_open(f, "/log/IMPORT.TXT", "w"), 0);
        for (const auto& q : synthetic::generate_qsos(120, 5)) {
            text_write_string(qso_text_line(q.record, &q.entry).c_str(), f);
            text_write_char(f, '\n');
        }
        ASSERT_EQ(text_close(f), 0);
    }
    const FaultVfs::FileImage base = vfs.image();
    const std::uint64_t used = vfs.used_bytes();
    const LogContent before = read_content(p);
    ConvertConsole console;
    // In batches of 16 the 120 QSOs make seven full batches and one of 8, so the disk can fill up
    // before, between and after commits.
    ASSERT_EQ(convert_text_to_table("/log/IMPORT.TXT", p.qso_table, false, console, 16 * QSO_RECORD_LENGTH).end,
              ConvertEnd::Done);
    const LogContent after = read_content(p);
    const std::uint64_t growth = vfs.peak_bytes() - used;
    unsigned sizes = 0, cut = 0;
    for (std::uint64_t room = 0; room < growth; room += growth / 120 + 1) {
        vfs.load(base);
        vfs.set_disk_size(used + room);
        const ConvertOutcome o =
            convert_text_to_table("/log/IMPORT.TXT", p.qso_table, false, console, 16 * QSO_RECORD_LENGTH);
        // The limit is lifted before the repair, which may have to write to the log itself.
        vfs.set_disk_size(0);
        ++sizes;
        if (o.end != ConvertEnd::Done) {
            ++cut;
            EXPECT_FALSE(o.path.empty()) << room << ": the failure names no file";
        }
        const CheckReport r = start_up_repair(p);
        ASSERT_EQ(r.errors(), 0u) << room << "\n" << check_report_text(r);
        const LogContent now = read_content(p);
        ASSERT_EQ(now.master, before.master);
        ASSERT_GE(now.qsos.size(), before.qsos.size()) << room;
        // A failed import may stop after any batch, so the log is compared as a prefix of the
        // complete import and not with one fixed state.
        ASSERT_TRUE(std::equal(now.qsos.begin(), now.qsos.end(), after.qsos.begin())) << room;
        if (o.end != ConvertEnd::Done) {
            // The count has to match the log as it stands after the repair, so QSOs of a batch
            // that did not get into it must not be included.
            EXPECT_EQ(o.converted, now.qsos.size() - before.qsos.size()) << room << ": the count told is not the log's";
        }
    }
    std::printf("[ full disk] -s import: %u disk sizes, %u imports cut short\n", sizes, cut);
    EXPECT_GT(cut, 0u);
}

}  // namespace
}  // namespace tarnik::harness
