// The shared-memory object of option -i.
#include "entry/entry_link.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnik {

namespace {

// The mapping of this run; removed at the end of the process.
struct Link {
    std::string name;
    void* bytes = nullptr;
    int fd = -1;  // kept open: it holds the lock that marks the object as this run's

    ~Link() { close(); }
    void close() {
        if (bytes) ::munmap(bytes, ENTRY_FORM_SIZE);
        if (!name.empty()) ::shm_unlink(name.c_str());
        if (fd >= 0) ::close(fd);
        bytes = nullptr;
        fd = -1;
        name.clear();
    }
};

// Opens the object under name for this run: a new one, or one of this user's own, private,
// that no running program holds. fd is set on Open.
EntryLinkOpen open_object(const std::string& name, int& fd) {
    fd = ::shm_open(name.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
    if (fd < 0) {
        if (errno != EEXIST) return EntryLinkOpen::Failed;
        fd = ::shm_open(name.c_str(), O_RDWR, 0);
        if (fd < 0) return errno == EACCES ? EntryLinkOpen::NotOurs : EntryLinkOpen::Failed;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
            ::close(fd);
            fd = -1;
            return EntryLinkOpen::NotOurs;
        }
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        fd = -1;
        return EntryLinkOpen::InUse;
    }
    ::fchmod(fd, 0600);
    return EntryLinkOpen::Open;
}

Link& link() {
    static Link l;
    return l;
}

}  // namespace

std::string entry_link_name(std::uint16_t segment) {
    char name[32];
    std::snprintf(name, sizeof name, "/tarnik-form-%04X", static_cast<unsigned>(segment));
    return name;
}

EntryLinkOpen entry_link_open(std::optional<std::uint16_t> segment) {
    Link& l = link();
    if (!segment) return EntryLinkOpen::Off;
    const std::string name = entry_link_name(*segment);
    if (l.bytes && l.name == name) return EntryLinkOpen::Open;
    l.close();
    int fd = -1;
    if (const EntryLinkOpen r = open_object(name, fd); r != EntryLinkOpen::Open) return r;
    void* p = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(ENTRY_FORM_SIZE)) == 0)
        p = ::mmap(nullptr, ENTRY_FORM_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::shm_unlink(name.c_str());
        ::close(fd);
        return EntryLinkOpen::Failed;
    }
    l.bytes = p;
    l.name = name;
    l.fd = fd;
    return EntryLinkOpen::Open;
}

std::string entry_link_refusal(EntryLinkOpen result, std::uint16_t segment) {
    const std::string name = entry_link_name(segment);
    switch (result) {
        case EntryLinkOpen::NotOurs:
            return " " + name + " は他のユーザーのものか誰でも読めるので使いません（-i は無効） ";
        case EntryLinkOpen::InUse: return " " + name + " はほかの TARNIK が使っています（-i は無効） ";
        case EntryLinkOpen::Failed: return " " + name + " が作れません（-i は無効） ";
        default: return {};
    }
}

void entry_link_publish(const EntryForm& form) {
    Link& l = link();
    if (l.bytes) std::memcpy(l.bytes, form.bytes.data(), ENTRY_FORM_SIZE);
}

void entry_link_close() { link().close(); }

bool entry_link_active() { return link().bytes != nullptr; }

}  // namespace tarnik
