/*
 * Copies QSOs as fixed 202-byte lines into numbered files of 6000 lines each, and builds a new log
 * from such files. backup_log turns a running QSO number into a file number and a line position,
 * fills a batch through backup_line, writes and syncs it, and moves on when a file is full. A
 * restore is one RestoreBuild used in order: begin, add_file for each file from 1 up, then finish;
 * until finish has passed its first rename, abandon (which the destructor also calls) removes the
 * temporaries. finish ends by calling restore_recover, which works out from the file names alone
 * how far a restore got.
 */
#include "maint/backup_ops.h"

#include "db/extension_table.h"
#include "db/le_bytes.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "maint/maint_replace_file.h"
#include "maint/qso_ops.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace tarnik::maint {

// The remainder keeps the number to four digits, so k = 12 gives BAK0012.TXT. An empty folder
// gives the bare name, and a folder that already ends in '/' gets no second one.
std::string backup_file_name(const std::string& folder, std::uint32_t k) {
    char name[24];
    std::snprintf(name, sizeof name, "BAK%04u.TXT", static_cast<unsigned>(k % 10000));
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string backup_extension_name(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder + "BAKEXT.DBX" : folder + "/BAKEXT.DBX";
}

// out must have room for 202 bytes. It is written only after the table record and the companion
// entry that rec.ofs points to have both been read, so an error leaves it untouched.
ErrorCode backup_line(DbfTable& t, CompanionFile& comp, std::uint32_t n, char* out) {
    std::uint8_t data[QSO_DATA_LENGTH];
    if (const ErrorCode c = dbf_read(t, n, data); c != err::OK) return c;
    QsoRecord rec;
    qso_unpack(data, rec);
    CompanionEntry e;
    if (const ErrorCode c = companion_read(comp, rec.ofs, e); c != err::OK) return c;
    const std::string line = qso_text_line(rec, &e);
    // Filling with blanks first pads a short line to its fixed length, and the min below cuts a
    // longer one. Every line must have the same length, because a QSO's place in the file is
    // computed and not searched for.
    std::memset(out, ' ', QSO_TEXT_LINE_LENGTH);
    std::memcpy(out, line.data(), std::min(line.size(), QSO_TEXT_LINE_LENGTH));
    out[200] = '\r';
    out[201] = '\n';
    return err::OK;
}

// Returning 0 on failure makes an unknown time look older than any real one, so backup_log does
// not ask its "disk is newer" question for that file.
std::int64_t file_mtime(const std::string& path) {
    struct stat st {};
    if (::stat(platform::vfs().resolve(path).c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtime);
}

namespace {

// Opens the backup file for writing, creating it when it is not there; asks again while the
// folder or the file cannot be had. False: the operator gave up.
bool open_backup_file(const std::string& path, const BackupDialogue& d, platform::File& f, bool& existed) {
    for (;;) {
        int e = 0;
        // Looked up again on each try, because the disk may have been changed while the operator
        // was being asked. The caller also needs the answer, since only a file that was there
        // before can be newer than the log.
        existed = platform::vfs().exists(path);
        // Never through a link planted on the disk: the lines would go into another file.
        f = platform::File::open(path, existed ? platform::OpenMode::ReadWriteNoLink : platform::OpenMode::CreateNew,
                                 e);
        if (f.is_open()) return true;
        if (!d.retry || !d.retry(path)) return false;
    }
}

}  // namespace

BackupOutcome backup_log(DbfTable& t, CompanionFile& comp, const std::string& folder, std::uint32_t start,
                         std::uint32_t batch, std::int64_t log_time, const BackupDialogue& d) {
    BackupOutcome out;
    out.next_start = start;
    const std::uint32_t count = t.record_count();
    if (count == 0) return out;
    batch = std::clamp<std::uint32_t>(batch, 1, BACKUP_BATCH_MAX);
    // A start of 0 becomes 1, and one past the end becomes the last QSO, so a log that is not
    // empty has at least one line to write.
    std::uint32_t s = std::clamp<std::uint32_t>(start, 1, count);
    // r is the number of the last QSO dealt with, so the next one is r + 1. Starting at QSO 6001
    // gives r = 6000, hence file 2 and line position 0.
    std::uint32_t r = s - 1;
    std::vector<char> buf((batch + 1) * BACKUP_LINE_LENGTH);
    std::uint32_t last_written = 0;
    bool full = false;
    for (;;) {
        const std::uint32_t k = r / BACKUP_LINES_PER_FILE + 1;
        const std::string path = backup_file_name(folder, k);
        if (d.insert_disk && !d.insert_disk(k, path)) break;
        platform::File f;
        bool existed = false;
        if (!open_backup_file(path, d, f, existed)) break;
        if (existed && log_time != 0 && file_mtime(path) > log_time && d.disk_newer && !d.disk_newer()) break;
        std::uint64_t size = 0;
        // An unreadable size counts as an empty file, so this file is then written again from its
        // first line.
        if (!f.size(size).ok()) size = 0;
        const std::uint32_t m = static_cast<std::uint32_t>(size / BACKUP_LINE_LENGTH);
        std::uint32_t p = r % BACKUP_LINES_PER_FILE;
        // The file holds fewer lines than the start number presumes, and writing at p would leave
        // a gap. Both positions go back to its end: with r = 6100 the file is 2 and p = 100; if it
        // holds 40 whole lines, p becomes 40 and r 6040, so writing resumes with QSO 6041.
        if (m < p) {
            p = m;
            r = BACKUP_LINES_PER_FILE * (k - 1) + m;
        }
        if (d.writing) d.writing();
        bool stop = false, next_file = false;
        while (!stop) {
            std::uint32_t lines = 0;
            bool dropped = false;
            while (lines < batch && p + lines < BACKUP_LINES_PER_FILE && r < count) {
                if (d.interrupted && d.interrupted()) {
                    dropped = true;
                    break;
                }
                ++r;
                if (backup_line(t, comp, r, buf.data() + lines * BACKUP_LINE_LENGTH) != err::OK) {
                    // r goes back to the last QSO that was read, so that taking off lines below
                    // returns it exactly to the end of the previous batch.
                    --r;
                    dropped = true;  // a QSO that cannot be read: stop with what was written
                    break;
                }
                if (d.progress) d.progress(r);
                ++lines;
            }
            // The batch in the buffer was never written, so its QSOs are uncounted. Batches
            // written earlier stay valid through last_written.
            if (dropped) {
                r -= lines;
                stop = true;
                break;
            }
            const std::uint64_t at = static_cast<std::uint64_t>(p) * BACKUP_LINE_LENGTH;
            // The length before the write matters because the file may already hold later lines of
            // an earlier backup. With p = 100 the batch starts at byte 20200; if 300 lines (60600
            // bytes) stood there, a failed write cuts the file to 60600 and not to 20200.
            std::uint64_t before = 0;
            if (lines > 0 && !f.size(before).ok()) before = at;
            if (lines > 0 && !f.write_at(at, buf.data(), lines * BACKUP_LINE_LENGTH).ok()) {
                // A full disk took part of the batch: the file is cut back to the whole lines it
                // held, so that it never ends inside a line.
                const std::uint64_t whole = std::max(at, before - before % BACKUP_LINE_LENGTH);
                std::uint64_t now = 0;
                if (f.size(now).ok() && now > whole) f.truncate(whole);
                f.sync();
                r -= lines;
                full = true;
                if (d.disk_full) d.disk_full(path);
                stop = true;
                break;
            }
            p += lines;
            // size is the length at opening. A file of 300 lines whose log now ends at p = 250 is
            // cut from 60600 to 50500 bytes; otherwise a restore would bring the surplus QSOs
            // back.
            if (r >= count && size > static_cast<std::uint64_t>(p) * BACKUP_LINE_LENGTH)
                f.truncate(static_cast<std::uint64_t>(p) * BACKUP_LINE_LENGTH);  // lines past the end of a packed log
            // Every batch durable before anything else is asked.
            if (!f.sync().ok()) {
                // Without a successful sync the batch may not be on the disk, so it is treated
                // like a failed write.
                r -= lines;
                full = true;
                if (d.disk_full) d.disk_full(path);
                stop = true;
                break;
            }
            if (lines > 0) {
                out.wrote = true;
                last_written = r;
            }
            // The test on r keeps a log of exactly 6000 QSOs from asking for a second disk that
            // would hold nothing.
            if (p >= BACKUP_LINES_PER_FILE && r < count) {
                next_file = true;
                break;
            }
            if (r >= count) {
                out.complete = true;
                stop = true;
            }
        }
        // Syncing the folder makes the entry of a newly created file durable too. The test of full
        // below keeps a failure already reported from being reported twice.
        const bool closed = f.close().ok() && platform::vfs().sync_dir(folder_of(path)) == 0;
        if (!closed && !full) {
            full = true;
            if (d.disk_full) d.disk_full(path);
        }
        if (!next_file || full) break;
    }
    // The extension table goes with the set, whole, onto the disk that ends it.
    if (out.wrote && !full)
        if (extension_copy_file(extension_path_of(t.path), backup_extension_name(folder)) != err::OK) {
            full = true;
            if (d.disk_full) d.disk_full(backup_extension_name(folder));
        }
    // A short write keeps the start number as it was, so the next backup writes those QSOs.
    if (out.wrote && !full) out.next_start = last_written;
    if (full) out.complete = false;
    return out;
}

RestoreBuild::~RestoreBuild() { abandon(); }

// May be called at any time and more than once. A non-empty qso_path_ means that the temporaries
// belong to this object, which is why finish clears it once they must survive. The handles are
// closed before the files are removed.
void RestoreBuild::abandon() {
    if (table_.is_open()) {
        table_.file.close();
        table_ = DbfTable{};
    }
    if (comp_.is_open()) {
        comp_.file.close();
        comp_ = CompanionFile{};
    }
    if (!qso_path_.empty()) {
        platform::vfs().remove(qso_path_ + ".rs~");
        platform::vfs().remove(comp_path_ + ".rs~");
        qso_path_.clear();
    }
}

// The paths are set before anything is created, so that abandon can remove both temporaries at
// whatever step a failure comes.
ErrorCode RestoreBuild::begin(const std::string& qso_path, const std::string& companion_path) {
    abandon();
    platform::Vfs& v = platform::vfs();
    qso_path_ = v.resolve(qso_path);
    comp_path_ = v.resolve(companion_path);
    const std::string tt = qso_path_ + ".rs~", tc = comp_path_ + ".rs~";
    for (const std::string& p : {tt, tc}) {
        v.remove(p);  // left by a run that crashed before its commit point (a link goes, never followed)
        int e = 0;
        platform::File probe = platform::File::open(p, platform::OpenMode::CreateNew, e);
        if (!probe.is_open()) {
            abandon();
            return err::WORK_CREATE;
        }
        // The probe only shows that the name can be created; it is closed before the table code
        // makes the real file under the same name.
        probe.close();
    }
    if (qso_create_table(tt) != err::OK || companion_create(tc) != err::OK || dbf_open(tt, table_) != err::OK ||
        companion_open(tc, comp_) != err::OK) {
        abandon();
        return err::WORK_CREATE;
    }
    // These two values make file 1 the only one add_file accepts first.
    files_ = 0;
    last_full_ = true;
    return err::OK;
}

// All lines are checked and converted before the first append, so a refused file leaves the build
// as it was and the same k can be tried again. After WriteFailed some QSOs may already be
// appended, and the build has to be given up.
RestoreBuild::FileResult RestoreBuild::add_file(const std::string& path, std::uint32_t k) {
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return FileResult::CannotOpen;
    // Only a full file can have a successor: once a file of 5999 lines is added, nothing further
    // is accepted.
    if (k != files_ + 1 || !last_full_) return FileResult::OutOfSequence;
    std::uint64_t size = 0;
    if (!f.size(size).ok()) return FileResult::CannotOpen;
    // The limit also bounds the buffer below to 6000 x 202 = 1212000 bytes. An empty file passes,
    // adds nothing and, being short, ends the set.
    if (size % BACKUP_LINE_LENGTH != 0 || size / BACKUP_LINE_LENGTH > BACKUP_LINES_PER_FILE) return FileResult::Damaged;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    if (size > 0 && !f.read_exact(0, bytes.data(), bytes.size()).ok()) return FileResult::CannotOpen;
    const std::uint32_t lines = static_cast<std::uint32_t>(size / BACKUP_LINE_LENGTH);
    std::vector<TextLineQso> qsos;
    qsos.reserve(lines);
    for (std::uint32_t i = 0; i < lines; ++i) {
        const char* line = bytes.data() + static_cast<std::size_t>(i) * BACKUP_LINE_LENGTH;
        if (line[200] != '\r' || line[201] != '\n') return FileResult::Damaged;
        TextLineQso q = qso_from_text_line(std::string_view(line, QSO_TEXT_LINE_LENGTH));
        if (!q.date_valid || !q.time_valid) return FileResult::Damaged;
        qsos.push_back(q);
    }
    for (TextLineQso& q : qsos)
        if (qso_append_contact(table_, comp_, q.record, q.entry) != err::OK) return FileResult::WriteFailed;
    ++files_;
    last_full_ = lines == BACKUP_LINES_PER_FILE;
    // The disk of the last file carries the set's extension table, when it has one.
    const std::size_t slash = path.find_last_of('/');
    const std::string ext = backup_extension_name(slash == std::string::npos ? "" : path.substr(0, slash + 1));
    // Set anew for each added file, so the disk added last decides: if it has no extension table,
    // one found on an earlier disk is dropped.
    extension_source_ = platform::vfs().exists(ext) ? ext : std::string();
    return FileResult::Added;
}

ErrorCode RestoreBuild::finish(MaintFiles& f) {
    if (!table_.is_open() || !comp_.is_open()) return err::CANNOT_OPEN;
    companion_take_count(comp_, table_);
    table_.dirty |= DBF_DIRTY_WRITTEN;
    // Both files are complete and closed before any rename, because after the commit point
    // restore_recover has only the files themselves to go by.
    if (dbf_commit(table_) != err::OK || companion_commit(comp_) != err::OK || dbf_close(table_) != err::OK ||
        companion_close(comp_) != err::OK) {
        abandon();
        return err::DB_WRITE;
    }
    const std::string tt = qso_path_ + ".rs~", tc = comp_path_ + ".rs~", td = qso_path_ + ".rs$";
    // The set's extension rows into the log's table before the commit point: should the
    // restore stop after this, the rows belong to QSOs the log does not hold, which is
    // harmless.
    if (!extension_source_.empty())
        if (const ErrorCode c = extension_merge_file(extension_source_, extension_path_of(qso_path_)); c != err::OK) {
            abandon();
            return c;
        }
    if (const ErrorCode c = durable_rename(tt, td); c != err::OK) {
        // The rename can report an error although the new name already exists. The restore then
        // counts as committed, since the next start would finish it anyway, and abandoning it here
        // would remove the companion that belongs to it.
        if (!platform::vfs().exists(td)) {
            abandon();
            return c;
        }
    }
    qso_path_.clear();  // past the commit point: nothing is removed any more
    // The run's handles of the old files: nothing of them is stored.
    f.qso->file.close();
    const std::string table_path = f.index_paths.qso_table;
    *f.qso = DbfTable{};
    f.companion->file.close();
    *f.companion = CompanionFile{};
    // The remaining renames run through the same code as at start-up, after the old handles are
    // closed. Both files are then opened even if it failed, so that the caller gets working
    // handles where possible; the first error is the one returned.
    ErrorCode c = restore_recover(table_path, f.companion_path);
    if (const ErrorCode o = dbf_open(table_path, *f.qso); o != err::OK && c == err::OK) c = o;
    if (const ErrorCode o = companion_open(f.companion_path, *f.companion); o != err::OK && c == err::OK) c = o;
    if (f.qso->is_open() && f.qso_table_replaced) f.qso_table_replaced();
    if (c != err::OK) return c;
    if (f.records_renumbered) f.records_renumbered(1);
    if (f.slots) rebuild_standard_indexes(*f.slots, f.index_paths, 3, f.rebuild);
    return err::OK;
}

// Must run while neither file is open. The "<table>.rs$" name alone decides: without it the
// temporaries are leftovers and go; with it they are the log. It can be repeated at any point, and
// with none of the names present it does nothing.
ErrorCode restore_recover(const std::string& qso_path, const std::string& companion_path) {
    platform::Vfs& v = platform::vfs();
    const std::string table = v.resolve(qso_path), comp = v.resolve(companion_path);
    const std::string tt = table + ".rs~", tc = comp + ".rs~", td = table + ".rs$";
    if (!v.exists(td)) {
        if (v.exists(tt)) v.remove(tt);
        if (v.exists(tc)) v.remove(tc);
        return err::OK;
    }
    // A missing companion temporary means that an earlier run already put it in place, so only the
    // table is left to do.
    if (v.exists(tc))
        if (const ErrorCode c = durable_rename(tc, comp); c != err::OK) return c;
    // The table goes last because its name is the commit mark. If the companion's rename fails or
    // the run stops between the two, the mark is still there and the next call goes on from that
    // point.
    return durable_rename(td, table);
}

}  // namespace tarnik::maint
