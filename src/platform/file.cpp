/*
 * Does the file work with POSIX calls and routes it through whichever Vfs is in force. File::open
 * asks vfs() for a handle; the File then owns it and forwards reads, writes and syncs to it until
 * it is closed or destroyed. Opening, removing, renaming and identifying look the name up with
 * resolve() first, while kind(), list_folder() and sync_dir() take the path as given. current_vfs
 * is the state they share: ScopedVfs swaps it, and a File already open stays with the handle it
 * got.
 */
#include "platform/file.h"

#include "platform/durable_file.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tarnik::platform {

namespace {

class PosixFileHandle final : public FileHandle {
public:
    explicit PosixFileHandle(int fd) : fd_(fd) {}
    ~PosixFileHandle() override { close(); }

    IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) override {
        std::size_t done = 0;
        auto* p = static_cast<std::uint8_t*>(buf);
        // pread may deliver less than asked before the end of the file, so the loop goes on from
        // what has arrived: with len 100 and a first read of 60, the next asks for 40 bytes at
        // offset + 60. Only a return of 0 means the end, and that is still a success with a short
        // count.
        while (done < len) {
            ssize_t n = ::pread(fd_, p + done, len - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return {errno, done};
            }
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        return {0, done};
    }

    IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len) override {
        std::size_t done = 0;
        const auto* p = static_cast<const std::uint8_t*>(buf);
        while (done < len) {
            ssize_t n = ::pwrite(fd_, p + done, len - done, static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return {errno, done};
            }
            // A return of 0 sets no errno and could repeat for ever here, so it becomes EIO. A len
            // of 0 never enters the loop and succeeds.
            if (n == 0) return {EIO, done};
            done += static_cast<std::size_t>(n);
        }
        return {0, done};
    }

    void start_writeback(std::uint64_t offset, std::size_t len) override {
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(len), SYNC_FILE_RANGE_WRITE);
    }

    IoStatus size(std::uint64_t& out) override {
        struct stat st {};
        if (::fstat(fd_, &st) != 0) return {errno, 0};
        out = static_cast<std::uint64_t>(st.st_size);
        return {};
    }

    IoStatus truncate(std::uint64_t len) override {
        while (::ftruncate(fd_, static_cast<off_t>(len)) != 0) {
            if (errno != EINTR) return {errno, 0};
        }
        return {};
    }

    IoStatus sync() override {
        if (::fsync(fd_) != 0) return {errno, 0};
        return {};
    }

    IoStatus sync_data() override {
        if (::fdatasync(fd_) != 0) return {errno, 0};
        return {};
    }

    IoStatus close() override {
        if (fd_ < 0) return {};
        int rc = ::close(fd_);
        // Forgotten before the result is looked at, so that the destructor or a second close()
        // cannot close a number the system has since given to another file.
        fd_ = -1;
        // Linux has released the descriptor even when close reports EINTR, so this counts as
        // closed and must not be retried.
        if (rc != 0 && errno != EINTR) return {errno, 0};
        return {};
    }

private:
    int fd_;
};

class PosixVfs final : public Vfs {
public:
    std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode, int& err) override {
        int flags = O_CLOEXEC;
        switch (mode) {
            case OpenMode::ReadOnly: flags |= O_RDONLY; break;
            case OpenMode::ReadWrite: flags |= O_RDWR; break;
            case OpenMode::ReadWriteNoLink: flags |= O_RDWR | O_NOFOLLOW; break;
            case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
            case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
            case OpenMode::CreatePrivate: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
        }
        // CreatePrivate has the same flags as CreateNew; these bits set them apart. The umask
        // still takes bits away: 0666 becomes 0644 under a umask of 022.
        const mode_t perms = mode == OpenMode::CreatePrivate ? 0600 : 0666;
        // An existing file keeps its own spelling; a new one gets the name as given.
        std::string real = resolve(path);
        int fd;
        do {
            // O_NONBLOCK serves the open alone and is cleared below, once the descriptor is known
            // to be a regular file.
            fd = ::open(real.c_str(), flags | O_NONBLOCK, perms);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            err = errno;
            return nullptr;
        }
        struct stat st {};
        // Tests the open descriptor and not the path, so the file checked is the file used even if
        // the name is replaced meanwhile.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            err = EINVAL;
            return nullptr;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        err = 0;
        return std::make_unique<PosixFileHandle>(fd);
    }

    int remove(const std::string& path) override { return ::unlink(resolve(path).c_str()) == 0 ? 0 : errno; }

    int rename(const std::string& from, const std::string& to) override {
        // The target is resolved too: renaming to LOG.DAT where only log.dat exists replaces that
        // file instead of leaving two names that differ in case.
        return ::rename(resolve(from).c_str(), resolve(to).c_str()) == 0 ? 0 : errno;
    }

    bool exists(const std::string& path) override {
        struct stat st {};
        return ::stat(resolve(path).c_str(), &st) == 0;
    }

    int sync_dir(const std::string& dir) override {
        int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        // errno is saved here because the close that follows may overwrite it.
        int rc = ::fsync(fd) == 0 ? 0 : errno;
        ::close(fd);
        return rc == EINVAL ? 0 : rc;  // some file systems cannot sync a folder
    }

    int free_space(const std::string& path, std::uint64_t& bytes) override {
        struct statvfs sv {};
        std::string p = path.empty() ? "." : path;
        struct stat st {};
        // A file, or a name that does not exist yet, is replaced by its folder, so space can be
        // asked for before a file is created.
        if (::stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) p = folder_of(p);
        if (::statvfs(p.c_str(), &sv) != 0) return errno;
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1000 blocks of
        // 4096 give 4096000 bytes.
        bytes = static_cast<std::uint64_t>(sv.f_bavail) * sv.f_frsize;
        return 0;
    }

    // A handle is a descriptor read with pread, which keeps no state of its own.
    Vfs* threaded_reads() override { return this; }

    int identify(const std::string& path, FileIdentity& out) override {
        struct stat st {};
        if (::stat(resolve(path).c_str(), &st) != 0) return errno;
        out.size = static_cast<std::uint64_t>(st.st_size);
        out.device = static_cast<std::uint64_t>(st.st_dev);
        out.inode = static_cast<std::uint64_t>(st.st_ino);
        // Seconds and nanoseconds join in one number: 5 s and 7 ns give 5000000007.
        out.mtime_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        out.ctime_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        return 0;
    }

    // An exact spelling wins; the folder is searched only when there is none. For LOG/A.DBS with a
    // folder "log" holding a.dbs, the folder part resolves to "log" first, then its entries are
    // compared with A.DBS, giving log/a.dbs.
    std::string resolve(const std::string& path) override {
        struct stat st {};
        // lstat lets a symbolic link count as found even when its target is gone.
        if (path.empty() || ::lstat(path.c_str(), &st) == 0) return path;
        std::string dir = folder_of(path);
        // Folders are found whatever their case too (C:\LOG\MYLOG finds a folder "log").
        if (dir != "." && dir != "/" && ::lstat(dir.c_str(), &st) != 0) dir = resolve(dir);
        std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
        if (base.empty()) return path;
        // A bare name gets no "./" in front, and the root folder no second slash.
        const std::string in_dir =
            (path.find('/') == std::string::npos ? std::string() : dir + (dir == "/" ? "" : "/"));
        DIR* d = ::opendir(dir.c_str());
        // The path goes back unchanged, and the caller's own system call then meets the error.
        if (!d) return path;
        std::string found;
        while (dirent* e = ::readdir(d)) {
            // Where several entries differ only in case, the first one readdir returns is taken.
            if (::strcasecmp(e->d_name, base.c_str()) == 0) {
                found = e->d_name;
                break;
            }
        }
        ::closedir(d);
        // A new file goes into the folder found, with the name as the system spells it.
        return in_dir + (found.empty() ? base : found);
    }
};

Vfs* current_vfs = nullptr;

}  // namespace

PathKind Vfs::kind(const std::string& path) {
    struct stat st {};
    // Any failure of stat gives Missing, and so does a link whose target is gone.
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool Vfs::list_folder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return false;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
    return true;
}

Vfs& posix_vfs() {
    static PosixVfs v;
    return v;
}

Vfs& vfs() { return current_vfs ? *current_vfs : posix_vfs(); }

int Vfs::modified_time(const std::string& path, std::int64_t& epoch_seconds) {
    struct stat st {};
    if (::stat(resolve(path).c_str(), &st) != 0) return errno;
    epoch_seconds = static_cast<std::int64_t>(st.st_mtime);
    return 0;
}

// Each object remembers the Vfs before it, so nested ones must end in reverse order. Only the
// address of v is kept: it must outlive this object.
ScopedVfs::ScopedVfs(Vfs& v) : previous_(current_vfs) { current_vfs = &v; }
ScopedVfs::~ScopedVfs() { current_vfs = previous_; }

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        // An error of this close is lost; call close() first where it matters.
        if (handle_) handle_->close();
        handle_ = std::move(other.handle_);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (handle_) handle_->close();
}

File File::open(const std::string& path, OpenMode mode, int& err) {
    auto h = vfs().open(path, mode, err);
    if (!h) return File();
    return File(std::move(h), path);
}

IoStatus File::read_at(std::uint64_t offset, void* buf, std::size_t len) {
    if (!handle_) return {EBADF, 0};
    return handle_->read_at(offset, buf, len);
}

IoStatus File::read_exact(std::uint64_t offset, void* buf, std::size_t len) {
    IoStatus s = read_at(offset, buf, len);
    // A failed read keeps its own errno; only a read that ended early without one becomes EIO.
    if (s.ok() && s.count != len) s.err = EIO;
    return s;
}

void File::start_writeback(std::uint64_t offset, std::size_t len) {
    if (handle_) handle_->start_writeback(offset, len);
}

IoStatus File::write_at(std::uint64_t offset, const void* buf, std::size_t len) {
    if (!handle_) return {EBADF, 0};
    return handle_->write_at(offset, buf, len);
}

IoStatus File::size(std::uint64_t& out) {
    if (!handle_) return {EBADF, 0};
    return handle_->size(out);
}

IoStatus File::truncate(std::uint64_t len) {
    if (!handle_) return {EBADF, 0};
    return handle_->truncate(len);
}

IoStatus File::sync() {
    if (!handle_) return {EBADF, 0};
    return handle_->sync();
}

IoStatus File::sync_data() {
    if (!handle_) return {EBADF, 0};
    return handle_->sync_data();
}

IoStatus File::close() {
    if (!handle_) return {};
    IoStatus s = handle_->close();
    // Without a handle is_open() is false, a second close() succeeds and other operations return
    // EBADF. path_ stays.
    handle_.reset();
    return s;
}

int read_whole_file(const std::string& path, std::vector<std::uint8_t>& out) {
    int err = 0;
    File f = File::open(path, OpenMode::ReadOnly, err);
    if (!f.is_open()) return err;
    std::uint64_t n = 0;
    if (auto s = f.size(n); !s.ok()) return s.err;
    out.resize(n);
    // A file that shrank after its size was taken fails here with EIO; an empty one reads nothing
    // and succeeds.
    if (auto s = f.read_exact(0, out.data(), out.size()); !s.ok()) return s.err;
    return 0;
}

int write_whole_file_atomic(const std::string& path, const void* data, std::size_t len) {
    DurableReplace out;
    if (int rc = out.begin(path); rc != 0) return rc;
    if (IoStatus s = out.file().write_at(0, data, len); !s.ok()) return s.err;
    return out.commit();
}

}  // namespace tarnik::platform
