/*
 * Holds an exclusive flock by keeping a descriptor open, and remembers the device and inode it
 * locked. acquire opens, checks and locks a new descriptor before letting the old one go, so a
 * failed attempt leaves an earlier lock in place. A negative fd_ means no lock, whatever dev_ and
 * ino_ still contain.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"

namespace tarnik::platform {

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), dev_(other.dev_), ino_(other.ino_) { other.fd_ = -1; }

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        dev_ = other.dev_;
        ino_ = other.ino_;
        // The source must forget the descriptor, or its destructor would close it and drop the
        // lock moved here.
        other.fd_ = -1;
    }
    return *this;
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);  // closing the descriptor gives the lock up
    fd_ = -1;
}

bool FileLock::covers(const std::string& path) const {
    if (fd_ < 0) return false;
    struct stat st {};
    if (::stat(vfs().resolve(path).c_str(), &st) != 0) return false;
    return st.st_dev == dev_ && st.st_ino == ino_;
}

LockResult FileLock::acquire(const std::string& path) {
    if (covers(path)) return LockResult::Locked;
    int fd;
    do {
        // Non-blocking: a FIFO under the name must not hold the start up.
        fd = ::open(vfs().resolve(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return LockResult::Unavailable;
    // The non-blocking open lets a FIFO through at once, so it is turned away here.
    if (struct stat first{}; ::fstat(fd, &first) != 0 || !S_ISREG(first.st_mode)) {
        ::close(fd);
        return LockResult::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close may overwrite errno, so the reason flock failed is saved first.
        const int e = errno;
        ::close(fd);
        return e == EWOULDBLOCK ? LockResult::HeldElsewhere : LockResult::Unavailable;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return LockResult::Unavailable;
    }
    release();
    fd_ = fd;
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    return LockResult::Locked;
}

}  // namespace tarnik::platform
