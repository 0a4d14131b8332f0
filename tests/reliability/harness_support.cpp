/*
 * Builds a small synthetic log folder, reads it back as comparable values, repairs it through the
 * program's own start-up, and runs operations in child processes that die at a chosen file change.
 * The usual order is make_log, Session::open, an operation, commit_session, close, and then
 * read_content or a repair. The log helpers go through the Vfs in force, while the folder images
 * are read and written directly on the disk. What a forked child finds comes back through its exit
 * status, a pipe or the files it leaves, because its memory is lost with it.
 */
#include "harness_support.h"

#include "app/app_state.h"
#include "app/exit_path.h"
#include "settings/settings_file.h"
#include "app/start_up_files.h"
#include "db/extension_table.h"
#include "db/le_bytes.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "support/headless_console.h"
#include "support/synthetic_log.h"

#include "support/pass_through_vfs.h"

#include <csignal>
#include <dirent.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnik::harness {

namespace {

void require(ErrorCode c, const std::string& what) {
    if (c != err::OK) throw std::runtime_error(what + ": error " + std::to_string(c));
}

}  // namespace

CheckPaths log_paths(const std::string& folder) { return check_paths_of(folder + "/TARNIK"); }

void make_log(const std::string& folder, std::size_t n, std::size_t m, std::uint64_t seed) {
    const CheckPaths p = log_paths(folder);
    require(synthetic::write_log(folder, n, seed), "write_log");
    require(synthetic::write_master(folder, m, seed), "write_master");
    require(settings_create_default(p.settings), "settings_create_default");
    // The indexes come last because each is built from a finished table: the master file for
    // entries marked on_master, the QSO table for the others. Position i in STANDARD_INDEXES is
    // also the position of the path, so .DX0 belongs to entry 0.
    for (std::size_t i = 0; i < STANDARD_INDEXES.size(); ++i)
        require(build_index(STANDARD_INDEXES[i].on_master ? p.master : p.qso_table, STANDARD_INDEXES[i].expression,
                            p.index[i]),
                "build_index");
}

LogContent read_content(const CheckPaths& p) {
    LogContent c;
    DbfTable t;
    require(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), "open " + p.qso_table);
    CompanionFile comp;
    require(companion_open(p.companion, comp, DbfAccess::ReadOnly), "open " + p.companion);
    ExtensionRows rows;
    if (!p.extension.empty()) require(extension_load(p.extension, rows), "read " + p.extension);
    std::vector<std::uint8_t> rec(t.header.record_length);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        require(dbf_read_record(t, n, rec.data()), "read");
        std::string row;
        if (auto it = rows.find(extension_key_of_data(rec.data() + 1)); it != rows.end()) {
            const ExtensionEntry& e = it->second;
            row = e.call + "|" + e.fields;
            for (const ServiceState& st : e.service)
                row += "|" + std::string(st.sent ? "Y" : " ") + st.sent_date + (st.confirmed ? "Y" : " ") +
                       st.confirmed_date;
        }
        // The offset is taken out before it is zeroed, since it leads to the texts. Zeroing it in
        // the copy lets two logs compare equal when the same texts lie at different places in
        // their companion files.
        const std::uint32_t ofs = le_u32(rec.data() + 1 + qso_ofs::OFS);
        CompanionEntry e;
        require(companion_read(comp, ofs, e), "companion_read");
        put_le_u32(rec.data() + 1 + qso_ofs::OFS, 0);
        LoggedQso q;
        q.extension = std::move(row);
        q.data.assign(reinterpret_cast<const char*>(rec.data()), rec.size());
        // A \x01 after each text keeps the borders visible: "AB" followed by two empty texts gives
        // AB\x01\x01\x01, while "A" and "B" give A\x01B\x01\x01.
        for (CompanionText w : {CompanionText::QTH, CompanionText::RMKS1, CompanionText::RMKS2}) {
            q.texts += e.get(w);
            q.texts += '\x01';
        }
        c.qsos.push_back(std::move(q));
    }
    dbf_close(t);
    companion_close(comp);
    if (!p.master.empty()) {
        DbfTable m;
        require(dbf_open(p.master, m, DbfAccess::ReadOnly), "open " + p.master);
        std::vector<std::uint8_t> r(m.header.record_length);
        for (std::uint32_t n = 1; n <= m.record_count(); ++n) {
            require(dbf_read_record(m, n, r.data()), "read master");
            c.master.emplace_back(reinterpret_cast<const char*>(r.data()), r.size());
        }
        dbf_close(m);
    }
    return c;
}

// Eight answers are scripted; a question beyond them ends in KeyScriptExhausted and is reported as
// a failure. The failure text waits in a string because the report it belongs to is made later, by
// checking the folder once the files are closed.
CheckReport start_up_repair(const CheckPaths& p) {
    testing::HeadlessConsole hc;
    hc.type_keys({'y', 'y', 'y', 'y', 'y', 'y', 'y', 'y'});
    AppState state;
    state.home = p.qso_table.substr(0, p.qso_table.rfind('/'));
    state.work_buffer.assign(WORK_BUFFER_SIZE, 0);
    state.paths.qso_table = p.qso_table;
    state.paths.companion = p.companion;
    state.paths.master = p.master;
    state.paths.settings = p.settings;
    state.paths.index = p.index;
    std::string failure;
    try {
        if (open_data_files(state).result != OpenResult::Opened) failure = "start-up did not open the files";
    } catch (const FatalError& e) {
        failure = std::string("start-up failed: ") + e.what() + " (error " + std::to_string(e.code()) + ")";
    } catch (const platform::KeyScriptExhausted&) {
        failure = "start-up asked more questions than expected";
    }
    // Reached after a good start and after either caught exception, so the check below sees the
    // files as the exit path leaves them.
    close_all_files(state);
    CheckReport r = check_data_folder(p);
    if (!failure.empty()) r.add(CheckSeverity::Error, p.qso_table, failure);
    return r;
}

void Session::open(const CheckPaths& p) {
    files.qso_table_path = p.qso_table;
    require(dbf_open(p.qso_table, qso), "open " + p.qso_table);
    require(companion_open(p.companion, comp), "open " + p.companion);
    require(dbf_open(p.master, master), "open " + p.master);
    for (int i = 0; i < 5; ++i) require(ndx_open(p.index[i], index[i]), "open " + p.index[i]);
}

void Session::close() {
    for (IndexFile& x : index) ndx_close(x);
    if (comp.is_open()) companion_close(comp);
    if (qso.is_open()) dbf_close(qso);
    if (master.is_open()) dbf_close(master);
}

void commit_session(Session& s) {
    // The texts before the records that point at them; the indexes last (start-up rebuilds an
    // index that misses the newest records).
    if (ErrorCode c = companion_commit(s.comp)) raise_fatal(c);
    if (ErrorCode c = dbf_commit(s.qso)) raise_fatal(c);
    if (ErrorCode c = dbf_commit(s.master)) raise_fatal(c);
    for (IndexFile& x : s.index) ndx_commit(x);
}

// Moves the five indexes into a local set of slots and points the other fields at the session's
// own files. While op runs, s.index holds moved-from objects, so op must reach the indexes through
// f.slots.
ErrorCode with_maint_files(Session& s, const CheckPaths& p, const std::function<ErrorCode(maint::MaintFiles&)>& op) {
    IndexSlots slots;
    for (int k = 0; k < 5; ++k) slots.slot[k] = std::move(s.index[k]);
    // The destructor returns the indexes on a normal return and on an exception alike. It is
    // declared after slots and so runs before they are destroyed; the session gets whatever the
    // slots hold by then, including files that op has replaced.
    struct GiveBack {
        Session& s;
        IndexSlots& slots;
        ~GiveBack() {
            for (int k = 0; k < 5; ++k) s.index[k] = std::move(slots.slot[k]);
        }
    } give_back{s, slots};
    maint::MaintFiles f;
    f.qso = &s.qso;
    f.companion = &s.comp;
    f.master = &s.master;
    f.slots = &slots;
    f.index_paths.qso_table = p.qso_table;
    f.index_paths.master_table = p.master;
    f.index_paths.index = p.index;
    f.companion_path = p.companion;
    return op(f);
}

namespace {

// Counts the changes to the files and dies at the chosen one.
class KillingVfs final : public testing::PassThroughVfs {
public:
    explicit KillingVfs(unsigned kill_at) : kill_at_(kill_at) {}
    unsigned changes() const { return changes_; }
    // Counts first and kills before the change is passed on: with kill_at 3, two changes reach the
    // files and the third does not. SIGKILL cannot be caught, so no destructor tidies up. The
    // first change is number 1, so kill_at 0 lets the operation run to its end.
    void change() {
        if (++changes_ == kill_at_) ::raise(SIGKILL);
    }

    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override {
        if (mode != platform::OpenMode::ReadOnly && mode != platform::OpenMode::ReadWrite &&
            mode != platform::OpenMode::ReadWriteNoLink)
            change();
        return PassThroughVfs::open(path, mode, err);
    }
    int remove(const std::string& p) override {
        change();
        return PassThroughVfs::remove(p);
    }
    int rename(const std::string& a, const std::string& b) override {
        change();
        return PassThroughVfs::rename(a, b);
    }
    int sync_dir(const std::string& d) override {
        change();
        return PassThroughVfs::sync_dir(d);
    }

protected:
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override;

private:
    unsigned kill_at_;
    unsigned changes_ = 0;
};

// Writes, truncations and syncs of the open files share the one counter of the Vfs, so the numbers
// run on across files. The handle keeps a plain reference and must not outlive that Vfs. A kill
// falls before a call, not halfway through a write.
class KillingHandle final : public testing::PassThroughHandle {
public:
    KillingHandle(std::unique_ptr<platform::FileHandle> inner, KillingVfs& vfs)
        : PassThroughHandle(std::move(inner)), vfs_(vfs) {}
    platform::IoStatus write_at(std::uint64_t off, const void* buf, std::size_t len) override {
        vfs_.change();
        return PassThroughHandle::write_at(off, buf, len);
    }
    platform::IoStatus truncate(std::uint64_t len) override {
        vfs_.change();
        return PassThroughHandle::truncate(len);
    }
    platform::IoStatus sync() override {
        vfs_.change();
        return PassThroughHandle::sync();
    }
    platform::IoStatus sync_data() override {
        vfs_.change();
        return PassThroughHandle::sync_data();
    }

private:
    KillingVfs& vfs_;
};

std::unique_ptr<platform::FileHandle> KillingVfs::wrap(std::unique_ptr<platform::FileHandle> inner) {
    return std::make_unique<KillingHandle>(std::move(inner), *this);
}

}  // namespace

// Forks so that SIGKILL ends the child and not the test. The files must lie on the real disk: what
// op changes in an in-memory file system is lost with the child.
KilledRun run_killed_at(unsigned kill_at, const std::function<int()>& op) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::close(fds[0]);
        int code = 3;
        unsigned changes = 0;
        {
            KillingVfs vfs(kill_at);
            platform::ScopedVfs scoped(vfs);
            try {
                code = op();
            } catch (...) {
                code = 3;
            }
            changes = vfs.changes();
        }
        // These few bytes fit in the pipe's buffer, so the child does not block here although the
        // parent waits for its end before reading.
        [[maybe_unused]] auto w = ::write(fds[1], &changes, sizeof changes);
        ::_exit(code);
    }
    ::close(fds[1]);
    KilledRun r;
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    // A killed child has written nothing. The parent has closed its own writing end, so read then
    // returns 0 instead of blocking, and the count becomes 0.
    if (::read(fds[0], &r.changes, sizeof r.changes) != static_cast<ssize_t>(sizeof r.changes)) r.changes = 0;
    ::close(fds[0]);
    return r;
}

FolderImage folder_image(const std::string& dir) {
    FolderImage img;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return img;
    while (dirent* e = ::readdir(d)) {
        const std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::ifstream in(path, std::ios::binary);
        img[e->d_name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    ::closedir(d);
    return img;
}

// Works from a finished snapshot, so the removals do not disturb a directory being read. Files
// missing from the image go, those in it are written anew, and subfolders stay as they are.
void put_folder_image(const std::string& dir, const FolderImage& image) {
    for (const auto& [name, bytes] : folder_image(dir))
        if (!image.count(name)) ::unlink((dir + "/" + name).c_str());
    for (const auto& [name, bytes] : image)
        std::ofstream(dir + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

CheckReport start_up_repair_within(const CheckPaths& p, unsigned seconds) {
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork");
    if (pid == 0) {
        ::alarm(seconds);
        const CheckReport r = start_up_repair(p);
        ::_exit(r.errors() == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child's own report is lost with it, so the parent checks the files left on the disk.
    // SIGALRM, whose default action ends a process, marks the time limit; an end other than exit
    // code 0 counts as a failed start-up.
    CheckReport r = check_data_folder(p);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        r.add(CheckSeverity::Error, p.qso_table, "start-up did not end within " + std::to_string(seconds) + " s");
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        r.add(CheckSeverity::Error, p.qso_table, "start-up failed");
    return r;
}

// A code outside this list gives false, so a new I/O code has to be added here before the tests
// accept it.
bool is_io_code(ErrorCode c) {
    switch (c) {
        case err::CANNOT_OPEN:
        case err::NDX_READ:
        case err::NDX_WRITE:
        case err::DB_READ:
        case err::DB_WRITE:
        case err::WORK_IO:
        case err::WORK_CREATE: return true;
        default: return false;
    }
}

}  // namespace tarnik::harness
