// An in-memory file system for tests and the fuzz targets that can fail chosen operations and
// can simulate a crash.
//
// Failures: fail(op, nth, errno) makes the nth operation of that kind (counted from the call)
// fail with that errno, once or from then on. A failed write may apply a prefix of its bytes
// first (a short write of a full disk).
//
// Crashes: every operation that changes the files (a write, a truncate, a sync, a create, a
// rename, a remove, a folder sync) is a numbered "mutation". crash_at(n) takes a picture of
// the files as they are just before mutation n (with a torn prefix of it, when asked): that
// picture is what a disk holds when the process dies there. The running code is not stopped;
// it goes on against the live files, so no code path sees anything unusual. restart() then
// puts the picture in place of the live files and invalidates every open handle, as a fresh
// process would find the disk. With CrashModel::PowerLoss the picture holds only what was
// synced (the contents of each file at its last sync; folder entries are taken as durable at
// once, a simplification that suits an engine which never relies on folder order).
//
// Names are matched case-insensitively over the whole path (existing files keep their
// spelling), like the Posix layer's lookup of DOS names.
#pragma once

#include "platform/file.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnik::platform {

enum class FaultOp { Read, Write, Sync, Truncate, Rename, Remove, Open, Size };

enum class CrashModel {
    ProcessKill,  // everything written stays (the kernel holds it): a killed process
    PowerLoss,    // only what was synced stays
};

// What happens to the write at the crash point. Disks write whole 512-byte sectors, so a
// write that lies within one sector reaches the disk whole or not at all; a longer one may
// stop at a sector boundary.
enum class TornWrite {
    None,    // the picture is taken before it
    Sector,  // its bytes up to the first sector boundary inside it reached the disk
};

// The time every file of a FaultVfs was last changed: 2024-05-06 12:00 UTC.
constexpr std::int64_t FAULT_VFS_FILE_TIME = 1714996800;

class FaultVfs final : public Vfs {
public:
    using FileImage = std::map<std::string, std::vector<std::uint8_t>>;

    FaultVfs();
    ~FaultVfs() override;
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // ---- Files ----
    void put(const std::string& path, std::vector<std::uint8_t> bytes);
    // False when there is no such file.
    bool get(const std::string& path, std::vector<std::uint8_t>& out) const;
    std::vector<std::string> names() const;
    // Every file's bytes, and a whole file system put back from such an image (open handles
    // become invalid, counts, faults and crash points are cleared).
    FileImage image() const;
    void load(const FileImage& files);
    void set_free_space(std::uint64_t bytes) { free_space_ = bytes; }
    // A disk of that many bytes (0: no limit): a write that would make the files together
    // larger writes the part that fits and fails with ENOSPC (counted as a failure), and the
    // free space is what is left of it.
    void set_disk_size(std::uint64_t bytes) { disk_size_ = bytes; }
    std::uint64_t used_bytes() const;
    // The most the files held together at any change since the counts were last reset.
    std::uint64_t peak_bytes() const { return std::max(peak_, used_bytes()); }

    // ---- Counting ----
    unsigned count(FaultOp op) const { return counts_[static_cast<std::size_t>(op)]; }
    unsigned mutations() const { return mutations_; }
    // Counts from zero again; armed failures are dropped.
    void reset_counts();

    // ---- Failures ----
    // The nth operation of that kind from now (1 = the next one) fails with err; persistent:
    // every later one too. partial_bytes: a failing write first applies that many bytes.
    void fail(FaultOp op, unsigned nth, int err = 5 /* EIO */, bool persistent = false, std::size_t partial_bytes = 0);
    void clear_faults();
    // Injected failures so far.
    unsigned failures() const { return failures_; }

    // ---- Crashes ----
    // The picture is taken just before mutation n (counted from now, 1 = the next one).
    void crash_at(unsigned n, CrashModel model = CrashModel::ProcessKill, TornWrite torn = TornWrite::None);
    bool crashed() const { return picture_ != nullptr; }
    // The picture becomes the live file system (without a crash point: the live files as
    // they are, or only their synced contents under PowerLoss). Open handles become invalid.
    void restart(CrashModel model_without_crash = CrashModel::ProcessKill);

    // ---- Vfs ----
    std::unique_ptr<FileHandle> open(const std::string& path, OpenMode mode, int& err) override;
    int remove(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    bool exists(const std::string& path) override;
    int sync_dir(const std::string& dir) override;
    int free_space(const std::string& path, std::uint64_t& bytes) override;
    std::string resolve(const std::string& path) override;
    // Every file of its own carries the same time (FAULT_VFS_FILE_TIME).
    int modified_time(const std::string& path, std::int64_t& epoch_seconds) override;
    // Its own files: a folder is any name that files lie under.
    PathKind kind(const std::string& path) override;
    bool list_folder(const std::string& folder, std::vector<std::string>& names) override;

    struct Node {
        std::vector<std::uint8_t> data;
        std::vector<std::uint8_t> durable;  // the contents at the last sync
    };
    using Nodes = std::map<std::string, std::shared_ptr<Node>>;

    // When set, every operation is noted here ("write 3 /log/TARNIK.DBS"), for a test that
    // has to find out which operation a failure point is.
    std::vector<std::string>* trace = nullptr;

    // Used by the handles.
    int before_op(FaultOp op, std::size_t* partial = nullptr, const std::string& path = {});
    // How many bytes of a write of len at offset into node fit on the disk.
    std::size_t room_for(const Node& node, std::uint64_t offset, std::size_t len);
    // Counts a mutation of node (null: of the folder) and takes the crash picture at the crash
    // point; a write names its bytes, so that the picture can hold a torn prefix of them.
    void before_mutation(const Node* node = nullptr, std::uint64_t offset = 0, const void* bytes = nullptr,
                         std::size_t len = 0);
    std::uint64_t generation() const { return generation_; }

private:
    struct Rule {
        FaultOp op;
        unsigned at;  // the count of that kind at which it fires
        int err;
        bool persistent;
        std::size_t partial;
    };

    Nodes::iterator find(const std::string& path);
    Nodes::const_iterator find(const std::string& path) const;
    static Nodes deep_copy(const Nodes& n, bool durable_only);

    Nodes nodes_;
    std::uint64_t generation_ = 1;
    std::uint64_t free_space_ = std::uint64_t{1} << 34;
    std::uint64_t disk_size_ = 0;
    std::uint64_t peak_ = 0;
    unsigned counts_[8] = {};
    unsigned mutations_ = 0;
    std::vector<Rule> rules_;
    unsigned failures_ = 0;
    unsigned crash_point_ = 0;  // 0: none
    CrashModel crash_model_ = CrashModel::ProcessKill;
    TornWrite torn_ = TornWrite::None;
    std::unique_ptr<Nodes> picture_;
};

}  // namespace tarnik::platform
