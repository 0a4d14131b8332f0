// The reference caches beside a source in a shared folder: a link planted in a cache's place
// is never written through, and a cache that others may write is not believed; both are built
// again in this user's own work folder, with a notice.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "refdata_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::padded;

class CacheTrust : public RefdataTest {
protected:
    CacheTrust() {
        std::filesystem::create_directory(dir.file("work"));
        refs.work_folder = dir.file("work");
    }
    void plant_link(const std::string& name, const std::string& victim) {
        reflists::write_bytes(victim, "a file of the operator's");
        ASSERT_EQ(::symlink(victim.c_str(), dir.file(name).c_str()), 0);
    }
    // The files this user's work folder holds.
    std::size_t own_files() {
        std::size_t n = 0;
        for (const auto& d : std::filesystem::directory_iterator(dir.file("work")))
            for ([[maybe_unused]] const auto& f : std::filesystem::directory_iterator(d.path())) ++n;
        return n;
    }
};

std::string club_list() {
    return "1CLUB\r\n'JA1ABC" + padded("SATO", 12) + padded("1001", 6) + padded("TOKYO", 28) + "\r\n";
}

TEST_F(CacheTrust, ALinkInTheCachesPlaceIsNeverWrittenThrough) {
    const std::string victim = dir.file("VICTIM.DBS");
    plant_link("VSET.IDB", victim);
    plant_link("ESET.IDX", dir.file("OTHER.DBS"));
    const std::string v = put("VSET.TXT", club_list());
    const std::string e = put("ESET.DAT", reflists::plain_e_file(300));
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, v), err::OK);
    EXPECT_NE(screen_text().find(u8"作業ファイルは使えない"), std::u8string::npos);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_E, e), err::OK);
    EXPECT_EQ(read_file(victim), "a file of the operator's");
    EXPECT_EQ(read_file(dir.file("OTHER.DBS")), "a file of the operator's");
    EXPECT_EQ(own_files(), 4u);  // .IDB, .ID0, .ID1 and .IDX
    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JA1ABC", h));
    EXPECT_EQ(h.name(), padded("SATO", 12));
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_E, reflists::call_for(7), h));
    EXPECT_EQ(h.name(), reflists::name_for(7));
}

TEST_F(CacheTrust, ACacheOthersMayWriteIsNotBelieved) {
    const std::string v = put("VSET.TXT", club_list());
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, v), err::OK);
    EXPECT_EQ(own_files(), 0u);  // beside the source while it is this user's own
    reference_reset(refs);
    refs.work_folder = dir.file("work");
    // Another user changes the station's name in the table (same length) and leaves it open
    // to everyone.
    std::string table = read_file(dir.file("VSET.IDB"));
    const std::size_t at = table.find("SATO");
    ASSERT_NE(at, std::string::npos);
    table.replace(at, 4, "EVIL");
    reflists::write_bytes(dir.file("VSET.IDB"), table);
    ::chmod(dir.file("VSET.IDB").c_str(), 0666);
    ASSERT_EQ(reference_load(refs, REFERENCE_SLOT_V, v), err::OK);
    ReferenceHit h;
    ASSERT_TRUE(reference_lookup(refs, REFERENCE_SLOT_V, "JA1ABC", h));
    EXPECT_EQ(h.name(), padded("SATO", 12));
    EXPECT_EQ(own_files(), 3u);
}

}  // namespace
}  // namespace tarnik::testing
