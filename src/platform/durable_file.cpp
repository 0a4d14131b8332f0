/*
 * Writes replacement files under a temporary name, hands out work files that delete themselves,
 * and checks and sweeps the folders these live in. A DurableReplace runs begin(), writes through
 * file(), then commit(); a second begin() drops an uncommitted temporary first. In both classes a
 * non-empty temporary path marks a file this object has to delete, so the path is cleared once the
 * file is renamed, handed to another object or could not be created. Names from unique_work_name
 * carry the process id, which clean_stale_work_files reads back to find leftovers.
 */
#include "platform/durable_file.h"

#include "platform/paths.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnik::platform {

namespace {

std::atomic<unsigned> g_sequence{0};

// A number that differs from run to run and call to call.
unsigned long long fresh_number() {
    static const unsigned long long seed = [] {
        unsigned long long s = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ull;
        s ^= static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(&g_sequence));
        if (std::FILE* f = std::fopen("/dev/urandom", "rb")) {
            unsigned long long r = 0;
            if (std::fread(&r, sizeof r, 1, f) == 1) s ^= r;
            std::fclose(f);
        }
        return s;
    }();
    // The atomic step gives concurrent callers different numbers. Multiplying by an odd constant
    // and the mixing below are reversible in 64 bits, so different steps stay different within a
    // run.
    unsigned long long x = seed + 0x632BE59BD9B4E019ull * (g_sequence.fetch_add(1) + 1);
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 32;
    return x;
}

constexpr int CREATE_TRIES = 16;

// The process id in a name made by unique_work_name, or 0.
long owner_pid(const char* name) {
    // The last '~' counts, as the name itself may hold one: "a~b~4242-00ff" gives 4242, while
    // "notes~" and "a~12-" give 0.
    const char* tilde = std::strrchr(name, '~');
    if (!tilde) return 0;
    char* end = nullptr;
    const long pid = std::strtol(tilde + 1, &end, 10);
    if (end == tilde + 1 || *end != '-' || pid <= 0) return 0;
    for (const char* p = end + 1; *p; ++p) {
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'f'))) return 0;
    }
    return end[1] ? pid : 0;
}

}  // namespace

std::string unique_work_name(const std::string& folder, const std::string& name) {
    char tail[64];
    // The mask keeps 48 bits, so the padded part is exactly 12 lowercase hex digits, the form
    // owner_pid accepts.
    std::snprintf(tail, sizeof tail, "~%ld-%012llx", static_cast<long>(::getpid()), fresh_number() & 0xFFFFFFFFFFFFull);
    return join_path(folder, name + tail);
}

int durable_rename(const std::string& from, const std::string& to) {
    Vfs& v = vfs();
    if (const int rc = v.rename(from, to); rc != 0) return rc;
    // Runs after the rename has taken effect, so an error from here does not mean that the old
    // name is still there.
    return v.sync_dir(folder_of(v.resolve(to)));
}

DurableReplace::~DurableReplace() { abandon(); }

int DurableReplace::begin(const std::string& target, bool owner_only) {
    abandon();
    renamed_ = false;
    target_ = vfs().resolve(target);
    // Starting from EEXIST enters the loop; a taken name is tried again under a fresh one, and
    // another error ends it at once.
    int err = EEXIST;
    for (int i = 0; i < CREATE_TRIES && err == EEXIST; ++i) {
        temp_ = unique_work_name(folder_of(target_), base_name(target_));
        file_ = File::open(temp_, owner_only ? OpenMode::CreatePrivate : OpenMode::CreateNew, err);
        if (file_.is_open()) return 0;
    }
    // The last name tried may be someone else's file: left in temp_, it would be deleted by
    // abandon().
    temp_.clear();
    return err;
}

int DurableReplace::commit() {
    if (!file_.is_open()) return EBADF;
    // The contents must be on disk before the rename, or a crash could leave the target name on
    // incomplete data. The file is closed even when the sync fails, and the first error is the one
    // reported.
    IoStatus s = file_.sync();
    const IoStatus c = file_.close();
    if (s.ok()) s = c;
    int rc = s.err;
    if (rc == 0) rc = vfs().rename(temp_, target_);
    if (rc != 0) {
        abandon();
        return rc;
    }
    renamed_ = true;
    temp_.clear();
    return vfs().sync_dir(folder_of(target_));
}

void DurableReplace::abandon() {
    file_.close();
    if (!temp_.empty()) vfs().remove(temp_);
    temp_.clear();
}

PrivateWorkFile::~PrivateWorkFile() { remove(); }

PrivateWorkFile::PrivateWorkFile(PrivateWorkFile&& other) noexcept
    : file_(std::move(other.file_)), path_(std::move(other.path_)) {
    // A moved-from string may keep its text, and the other object's destructor would then delete
    // the file now owned here.
    other.path_.clear();
}

PrivateWorkFile& PrivateWorkFile::operator=(PrivateWorkFile&& other) noexcept {
    if (this != &other) {
        remove();
        file_ = std::move(other.file_);
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

int PrivateWorkFile::create(const std::string& folder, const std::string& name) {
    remove();
    int err = EEXIST;
    for (int i = 0; i < CREATE_TRIES && err == EEXIST; ++i) {
        path_ = unique_work_name(folder, name);
        file_ = File::open(path_, OpenMode::CreatePrivate, err);
        if (file_.is_open()) return 0;
    }
    path_.clear();
    return err;
}

void PrivateWorkFile::remove() {
    file_.close();
    if (!path_.empty()) vfs().remove(path_);
    path_.clear();
}

int own_file_state(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? ENOENT : EPERM;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & S_IWOTH) != 0) return EPERM;
    return 0;
}

int private_work_folder(const std::string& base, std::string& out) {
    char leaf[32];
    std::snprintf(leaf, sizeof leaf, "tarnik-%lu", static_cast<unsigned long>(::geteuid()));
    const std::string dir = join_path(base, leaf);
    // Creating first and accepting EEXIST sends a new and an existing folder through the same
    // checks below. lstat looks at a link itself, so a link fails S_ISDIR; mode 0750 leaves 050
    // under the mask and gives EPERM.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) return EPERM;
    out = dir;
    return 0;
}

int own_folder(const std::string& folder) {
    // "dir/" would name what a link leads to: the folder is looked at without the slash.
    std::string dir = folder;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return errno;
    // Must precede the folder test, which a link would fail too, giving ENOTDIR.
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (st.st_uid != ::geteuid()) return EPERM;
    return 0;
}

int clean_stale_work_files(const std::string& folder) {
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return 0;
    int removed = 0;
    const uid_t me = ::geteuid();
    while (dirent* e = ::readdir(d)) {
        const long pid = owner_pid(e->d_name);
        if (pid == 0) continue;
        // Signal 0 only probes. EPERM means that the process exists under another user, so ESRCH
        // alone marks a file as stale; a reused process id merely keeps the file longer.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // still running
        const std::string path = join_path(folder, e->d_name);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    ::closedir(d);
    return removed;
}

}  // namespace tarnik::platform
