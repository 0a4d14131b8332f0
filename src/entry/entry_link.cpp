// The shared-memory object of option -i.
#include "entry/entry_link.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarnik {

namespace {

// The mapping of this run; removed at the end of the process.
struct Link {
    std::string name;
    void* bytes = nullptr;

    ~Link() { close(); }
    void close() {
        if (bytes) ::munmap(bytes, ENTRY_FORM_SIZE);
        if (!name.empty()) ::shm_unlink(name.c_str());
        bytes = nullptr;
        name.clear();
    }
};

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

bool entry_link_open(std::optional<std::uint16_t> segment) {
    Link& l = link();
    if (!segment) return false;
    const std::string name = entry_link_name(*segment);
    if (l.bytes && l.name == name) return true;
    l.close();
    // Only the operator's own programs may read the form.
    int fd = ::shm_open(name.c_str(), O_CREAT | O_RDWR, 0600);
    if (fd < 0) return false;
    void* p = MAP_FAILED;
    if (::ftruncate(fd, static_cast<off_t>(ENTRY_FORM_SIZE)) == 0)
        p = ::mmap(nullptr, ENTRY_FORM_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) {
        ::shm_unlink(name.c_str());
        return false;
    }
    l.bytes = p;
    l.name = name;
    return true;
}

void entry_link_publish(const EntryForm& form) {
    Link& l = link();
    if (l.bytes) std::memcpy(l.bytes, form.bytes.data(), ENTRY_FORM_SIZE);
}

void entry_link_close() { link().close(); }

bool entry_link_active() { return link().bytes != nullptr; }

}  // namespace tarnik
