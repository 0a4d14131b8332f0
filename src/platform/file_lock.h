// An exclusive lock on a data file for the whole run, so that a second copy of the system
// started on the same data folder is refused instead of writing the same files.
//
// The lock is a non-blocking flock() on a descriptor of its own (opened read-only, close-on-
// exec). It belongs to that descriptor, so the engine may open and close the same file as
// often as it likes without losing it, and it goes away with the process however it ends.
#pragma once

#include <string>
#include <sys/types.h>

namespace tarnik::platform {

enum class LockResult {
    Locked,         // this run holds the file
    HeldElsewhere,  // another process holds it
    Unavailable,    // the file cannot be opened or locking is not supported: no lock is held
};

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Locks the file (found whatever the case of its name). A lock held before is kept when
    // it already covers this file, otherwise it is given up once the new one is held.
    LockResult acquire(const std::string& path);
    // Whether the lock is held on the file the path names now (a file renamed over it is
    // another file).
    bool covers(const std::string& path) const;
    bool held() const { return fd_ >= 0; }
    void release();

private:
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace tarnik::platform
