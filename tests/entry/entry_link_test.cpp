#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "entry/entry_link.h"

namespace tarnik {
namespace {

// What the cooperating program sees under the name.
std::string read_published(const std::string& name, mode_t* mode = nullptr) {
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd < 0) return {};
    struct stat st {};
    ::fstat(fd, &st);
    if (mode) *mode = st.st_mode & 0777;
    std::string bytes;
    if (st.st_size == static_cast<off_t>(ENTRY_FORM_SIZE)) {
        void* p = ::mmap(nullptr, ENTRY_FORM_SIZE, PROT_READ, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            bytes.assign(static_cast<const char*>(p), ENTRY_FORM_SIZE);
            ::munmap(p, ENTRY_FORM_SIZE);
        }
    }
    ::close(fd);
    return bytes;
}

TEST(EntryLinkTest, TheFormIsPublishedUnderTheSegmentNumber) {
    EXPECT_EQ(entry_link_name(0xB000), "/tarnik-form-B000");
    EXPECT_EQ(entry_link_name(0x00af), "/tarnik-form-00AF");

    // A test-only number, so that a running system is not disturbed.
    const std::uint16_t segment = static_cast<std::uint16_t>(0x8000 | (::getpid() & 0x7FFF));
    const std::string name = entry_link_name(segment);
    ASSERT_EQ(entry_link_open(segment), EntryLinkOpen::Open);
    EntryForm f;
    f.set(form::CALLSIGN, "JA1ABC");
    f.set(form::NAME, "TARO");
    entry_link_publish(f);
    mode_t mode = 0;
    std::string seen = read_published(name, &mode);
    EXPECT_EQ(seen, std::string(f.bytes.data(), ENTRY_FORM_SIZE));
    EXPECT_EQ(mode, 0600u);

    f.set(form::CALLSIGN, "JA1ABCD");  // kept current
    entry_link_publish(f);
    EXPECT_EQ(read_published(name).substr(0, 8), std::string("JA1ABCD\0", 8));

    entry_link_close();
    EXPECT_FALSE(entry_link_active());
    EXPECT_EQ(read_published(name), "");  // the name is gone with the run
}

// A name planted before the run (readable by others) is never written into; a second run on
// the same digits is told so; a private one left behind by an ended run is taken over.
TEST(EntryLinkTest, AnObjectThatIsNotThisRunsOwnIsNeverWrittenInto) {
    const std::uint16_t segment = static_cast<std::uint16_t>(0x4000 | (::getpid() & 0x3FFF));
    const std::string name = entry_link_name(segment);
    ::shm_unlink(name.c_str());

    int planted = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0644);
    ASSERT_GE(planted, 0);
    ::fchmod(planted, 0644);  // whatever the umask
    EXPECT_EQ(entry_link_open(segment), EntryLinkOpen::NotOurs);
    EXPECT_FALSE(entry_link_active());
    struct stat st {};
    ASSERT_EQ(::fstat(planted, &st), 0);
    EXPECT_EQ(st.st_size, 0) << "the planted object was written into";
    EXPECT_NE(entry_link_refusal(EntryLinkOpen::NotOurs, segment).find(name), std::string::npos);
    ::close(planted);
    ::shm_unlink(name.c_str());

    // Another run holds it (its lock): refused and left alone.
    int other = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(entry_link_open(segment), EntryLinkOpen::InUse);
    EXPECT_FALSE(entry_link_active());
    EXPECT_EQ(read_published(name).size(), 0u);
    // That run ends without removing its name: the next one takes it over.
    ::close(other);
    EXPECT_EQ(entry_link_open(segment), EntryLinkOpen::Open);
    EXPECT_TRUE(entry_link_active());
    entry_link_close();
    EXPECT_EQ(read_published(name), "");
}

TEST(EntryLinkTest, WithoutASegmentNothingIsPublished) {
    EXPECT_EQ(entry_link_open(std::nullopt), EntryLinkOpen::Off);
    EXPECT_FALSE(entry_link_active());
    entry_link_publish(EntryForm{});  // harmless
}

}  // namespace
}  // namespace tarnik
