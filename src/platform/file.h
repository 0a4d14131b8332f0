// Files of the system go through a small replaceable layer: a Vfs opens FileHandles.
// The POSIX one is the default; tests install in-memory or fault-injecting ones with ScopedVfs.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarnik::platform {

// The outcome of one file operation: err is 0 or an errno value; count is what was moved.
struct IoStatus {
    int err = 0;
    std::size_t count = 0;
    bool ok() const { return err == 0; }
};

// What the file system says of a file apart from its bytes: enough to tell whether anything
// (this system, another program, a copy put in its place) changed it since it was looked at.
struct FileIdentity {
    std::uint64_t size = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t mtime_ns = 0;  // last change of the contents
    std::int64_t ctime_ns = 0;  // last change of contents or attributes (cannot be set back)
    bool operator==(const FileIdentity&) const = default;
};

enum class OpenMode {
    ReadOnly,   // existing file, reading only (read-only media work)
    ReadWrite,  // existing file, reading and writing
    // An existing file, reading and writing, never through a symbolic link (ELOOP): a file
    // the system rewrites in place where others may put files (a backup disk)
    ReadWriteNoLink,
    Create,     // create or empty, then read and write
    CreateNew,  // create; fails with EEXIST when the file is there
    // A private work file: as CreateNew, never through a link, readable by the owner only
    CreatePrivate,
};
// Only regular files are opened: a FIFO, a device or a folder fails with EINVAL (and a FIFO
// without a writer never blocks the open).

// One open file. Reads and writes take an explicit offset, so no shared file position exists.
class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Reads up to len bytes; a short count means the end of the file was reached.
    virtual IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) = 0;
    // Writes all len bytes or reports an error.
    virtual IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len) = 0;
    virtual IoStatus size(std::uint64_t& out) = 0;
    virtual IoStatus truncate(std::uint64_t len) = 0;
    virtual IoStatus sync() = 0;
    // Makes the file's bytes durable without the times of its last change (fdatasync): for a
    // file whose length and blocks stay as they are, one wait for its data alone.
    virtual IoStatus sync_data() { return sync(); }
    // Starts writing bytes already written to the disk, without waiting, so that a sync later
    // has less to wait for. Nothing by default; no error is reported (the sync reports it).
    virtual void start_writeback(std::uint64_t offset, std::size_t len) {
        (void)offset;
        (void)len;
    }
    // Closes the handle and reports the error of the close; later calls do nothing.
    virtual IoStatus close() = 0;
};

// What a path names.
enum class PathKind { Missing, File, Folder, Other };

class Vfs {
public:
    virtual ~Vfs() = default;
    // Opens path; on failure returns null and sets err. Existing files are found whatever the
    // case of their last name component (a DOS name such as TARNIK.DBS may be tarnik.dbs here).
    virtual std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode, int& err) = 0;
    virtual int remove(const std::string& path) = 0;
    // Atomic replacement of `to` by `from` (POSIX rename semantics).
    virtual int rename(const std::string& from, const std::string& to) = 0;
    virtual bool exists(const std::string& path) = 0;
    // Makes a completed rename or create durable (fsync of the folder).
    virtual int sync_dir(const std::string& dir) = 0;
    // Free bytes on the file system that holds path.
    virtual int free_space(const std::string& path, std::uint64_t& bytes) = 0;
    // The name under which an existing file is found (case-insensitive match), or path itself.
    virtual std::string resolve(const std::string& path) = 0;
    // The time of the file's last change in seconds since 1970-01-01 00:00 UTC (what DOS keeps
    // as a file's date and time). 0 or an errno value. By default the file that resolve() names
    // is asked on the real file system.
    virtual int modified_time(const std::string& path, std::int64_t& epoch_seconds);
    // What the path names, spelled as given (a folder is not looked up by case). The POSIX
    // answer unless a Vfs has files of its own.
    virtual PathKind kind(const std::string& path);
    // The names a folder holds (not "." and ".."), in no particular order; false when it
    // cannot be read. The POSIX answer unless a Vfs has files of its own.
    virtual bool list_folder(const std::string& folder, std::vector<std::string>& names);
    bool is_directory(const std::string& path) { return kind(path) == PathKind::Folder; }
    bool is_regular_file(const std::string& path) { return kind(path) == PathKind::File; }
    // The identity of an existing file. A file system that cannot tell returns ENOSYS, and
    // callers then take every file as possibly changed.
    virtual int identify(const std::string& path, FileIdentity& out) {
        (void)path;
        out = {};
        return ENOSYS;
    }
    // A Vfs over the same files whose handles may be read from several threads at once, a
    // failed read only reporting its error (nothing asked, nothing counted); null when there is
    // none (the default, for a test's Vfs).
    virtual Vfs* threaded_reads() { return nullptr; }
};

// The Vfs in force (the POSIX one unless a test installed another).
Vfs& vfs();
Vfs& posix_vfs();

// Installs a Vfs for the lifetime of this object, then puts the previous one back.
class ScopedVfs {
public:
    explicit ScopedVfs(Vfs& v);
    ~ScopedVfs();
    ScopedVfs(const ScopedVfs&) = delete;
    ScopedVfs& operator=(const ScopedVfs&) = delete;

private:
    Vfs* previous_;
};

// Move-only owner of an open FileHandle. The destructor closes and never throws;
// close() reports the error.
class File {
public:
    File() = default;
    explicit File(std::unique_ptr<FileHandle> h, std::string path = {})
        : handle_(std::move(h)), path_(std::move(path)) {}
    File(File&&) noexcept = default;
    File& operator=(File&& other) noexcept;
    ~File();

    // Opens through the Vfs in force; check is_open() and err.
    static File open(const std::string& path, OpenMode mode, int& err);

    bool is_open() const { return handle_ != nullptr; }
    const std::string& path() const { return path_; }

    IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len);
    // read_at that treats a short read as an error (EIO).
    IoStatus read_exact(std::uint64_t offset, void* buf, std::size_t len);
    IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len);
    IoStatus size(std::uint64_t& out);
    IoStatus truncate(std::uint64_t len);
    IoStatus sync();
    IoStatus sync_data();
    void start_writeback(std::uint64_t offset, std::size_t len);
    IoStatus close();

private:
    std::unique_ptr<FileHandle> handle_;
    std::string path_;
};

// Whole-file helpers for small files (settings, definition files, test fixtures).
int read_whole_file(const std::string& path, std::vector<std::uint8_t>& out);
// Writes beside the target, syncs and renames over it: the old file stays whole on failure.
int write_whole_file_atomic(const std::string& path, const void* data, std::size_t len);

}  // namespace tarnik::platform
