/*
 * Holds a file system in memory as a map from path to shared node, and makes its operations fail
 * or be cut short on demand. An operation first passes before_op, which counts it and may return
 * an armed error; if it changes anything it then passes before_mutation, which numbers the change
 * and may copy the files, and after that it touches the data. This order is what lets a crash
 * picture show the state before the change. Handles share their node with the map, so an open file
 * outlives its removal or renaming, but load() and restart() raise the generation, after which
 * older handles answer EBADF to everything except close().
 */
#include "platform/fault_vfs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace tarnik::platform {

namespace {

// A write past the end fills the gap with zeros: 2 bytes at offset 6 of a 4-byte file make it 8
// long, with bytes 4 and 5 zero. An empty write leaves the size alone.
void apply(std::vector<std::uint8_t>& d, std::uint64_t offset, const void* buf, std::size_t len) {
    if (len == 0) return;
    if (d.size() < offset + len) d.resize(static_cast<std::size_t>(offset + len), 0);
    std::memcpy(d.data() + offset, buf, len);
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

// Keeps a reference to the FaultVfs, which must therefore outlive its handles.
class FaultHandle final : public FileHandle {
public:
    FaultHandle(FaultVfs& vfs, std::shared_ptr<FaultVfs::Node> node, bool writable, std::string path)
        : vfs_(vfs),
          node_(std::move(node)),
          writable_(writable),
          generation_(vfs.generation()),
          path_(std::move(path)) {}

    IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) override {
        if (int e = check(FaultOp::Read)) return {e, 0};
        const auto& d = node_->data;
        // Reading at or past the end succeeds with 0 bytes, and a read across it is cut: 5 bytes
        // wanted at offset 8 of 10 give 2.
        if (offset >= d.size()) return {0, 0};
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, d.size() - offset));
        std::memcpy(buf, d.data() + offset, n);
        return {0, n};
    }

    IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len) override {
        // Refused before before_op, so a stale or read-only handle uses up no write count and
        // cannot set off an armed failure.
        if (!live()) return {EBADF, 0};
        if (!writable_) return {EBADF, 0};
        std::size_t partial = 0;
        int e = vfs_.before_op(FaultOp::Write, &partial, path_);
        // An injected failure still applies its prefix: with partial 30, a 100-byte write stores
        // 30 bytes and returns the error with 30. The disk limit is consulted only when no failure
        // was injected.
        std::size_t applied = e ? std::min(partial, len) : len;
        if (e == 0 && (applied = vfs_.room_for(*node_, offset, len)) < len) e = ENOSPC;
        // A failed write that stored nothing is no mutation, so it does not move the crash
        // numbering; a successful empty write is one.
        if (applied > 0 || e == 0) {
            vfs_.before_mutation(node_.get(), offset, buf, applied);
            apply(node_->data, offset, buf, applied);
        }
        return {e, applied};
    }

    IoStatus size(std::uint64_t& out) override {
        if (int e = check(FaultOp::Size)) return {e, 0};
        out = node_->data.size();
        return {};
    }

    IoStatus truncate(std::uint64_t len) override {
        if (!live()) return {EBADF, 0};
        if (!writable_) return {EINVAL, 0};
        if (int e = vfs_.before_op(FaultOp::Truncate, nullptr, path_)) return {e, 0};
        vfs_.before_mutation(node_.get());
        node_->data.resize(static_cast<std::size_t>(len), 0);
        return {};
    }

    IoStatus sync() override {
        if (int e = check(FaultOp::Sync)) return {e, 0};
        // The picture comes before the copy to durable, so a power loss at this very sync still
        // loses what it was about to save.
        vfs_.before_mutation(node_.get());
        node_->durable = node_->data;
        return {};
    }

    IoStatus close() override {
        // Without its node the handle is no longer live. A close is not counted and cannot be made
        // to fail.
        node_.reset();
        return {};
    }

private:
    bool live() const { return node_ && generation_ == vfs_.generation(); }
    int check(FaultOp op) {
        if (!live()) return EBADF;
        return vfs_.before_op(op, nullptr, path_);
    }

    FaultVfs& vfs_;
    std::shared_ptr<FaultVfs::Node> node_;
    bool writable_;
    std::uint64_t generation_;
    std::string path_;
};

}  // namespace

FaultVfs::FaultVfs() = default;
FaultVfs::~FaultVfs() = default;

// An exact spelling wins; otherwise the whole map is scanned without regard to case. Every
// insertion looks here first, so nodes_ never holds two names that differ only in case.
FaultVfs::Nodes::iterator FaultVfs::find(const std::string& path) {
    auto it = nodes_.find(path);
    if (it != nodes_.end()) return it;
    for (it = nodes_.begin(); it != nodes_.end(); ++it)
        if (same_name(it->first, path)) return it;
    return nodes_.end();
}

FaultVfs::Nodes::const_iterator FaultVfs::find(const std::string& path) const {
    auto it = nodes_.find(path);
    if (it != nodes_.end()) return it;
    for (it = nodes_.begin(); it != nodes_.end(); ++it)
        if (same_name(it->first, path)) return it;
    return nodes_.end();
}

// Makes new nodes, so that later writes to the live files cannot reach the copy. With durable_only
// a file that was never synced is still there, but empty.
FaultVfs::Nodes FaultVfs::deep_copy(const Nodes& n, bool durable_only) {
    Nodes out;
    for (const auto& [name, node] : n) {
        auto c = std::make_shared<Node>();
        c->durable = node->durable;
        c->data = durable_only ? node->durable : node->data;
        out.emplace(name, std::move(c));
    }
    return out;
}

void FaultVfs::put(const std::string& path, std::vector<std::uint8_t> bytes) {
    auto it = find(path);
    auto node = std::make_shared<Node>();
    node->data = std::move(bytes);
    node->durable = node->data;
    // The node is swapped, not refilled: a handle opened earlier goes on with the old bytes. The
    // existing spelling of the name stays.
    if (it != nodes_.end()) it->second = std::move(node);
    else nodes_.emplace(path, std::move(node));
}

bool FaultVfs::get(const std::string& path, std::vector<std::uint8_t>& out) const {
    auto it = find(path);
    if (it == nodes_.end()) return false;
    out = it->second->data;
    return true;
}

std::vector<std::string> FaultVfs::names() const {
    std::vector<std::string> v;
    for (const auto& kv : nodes_) v.push_back(kv.first);
    return v;
}

FaultVfs::FileImage FaultVfs::image() const {
    FileImage img;
    for (const auto& [name, node] : nodes_) img.emplace(name, node->data);
    return img;
}

void FaultVfs::load(const FileImage& files) {
    nodes_.clear();
    for (const auto& [name, bytes] : files) put(name, bytes);
    ++generation_;
    reset_counts();
    clear_faults();
    crash_point_ = 0;
    picture_.reset();
}

void FaultVfs::reset_counts() {
    std::fill(std::begin(counts_), std::end(counts_), 0u);
    mutations_ = 0;
    failures_ = 0;
    peak_ = 0;
    rules_.clear();  // they count from the old numbers
}

void FaultVfs::fail(FaultOp op, unsigned nth, int err, bool persistent, std::size_t partial_bytes) {
    // Stored as an absolute count: with 3 writes done, nth 2 fires at write 5. That is why
    // reset_counts() has to drop the rules.
    rules_.push_back({op, count(op) + nth, err, persistent, partial_bytes});
}

void FaultVfs::clear_faults() { rules_.clear(); }

void FaultVfs::crash_at(unsigned n, CrashModel model, TornWrite torn) {
    crash_point_ = mutations_ + n;
    crash_model_ = model;
    torn_ = torn;
    picture_.reset();
}

// Ends with reset_counts(), so failures and crash points for the next run must be armed after this
// call.
void FaultVfs::restart(CrashModel model_without_crash) {
    if (picture_) {
        nodes_ = std::move(*picture_);
    } else {
        nodes_ = deep_copy(nodes_, model_without_crash == CrashModel::PowerLoss);
    }
    // What survived is now durable: a later crash cannot take it back.
    for (auto& kv : nodes_) kv.second->durable = kv.second->data;
    picture_.reset();
    crash_point_ = 0;
    ++generation_;
    reset_counts();
}

int FaultVfs::before_op(FaultOp op, std::size_t* partial, const std::string& path) {
    // Counted before the rules are looked at, so failed operations take a number too.
    const unsigned n = ++counts_[static_cast<std::size_t>(op)];
    if (trace) {
        // In the order of FaultOp, whose values also index counts_: a new kind needs a name here
        // and a larger counts_.
        static const char* names[] = {"read", "write", "sync", "truncate", "rename", "remove", "open", "size"};
        trace->push_back(std::string(names[static_cast<std::size_t>(op)]) + " " + std::to_string(n) + " " + path);
    }
    // The first matching rule in arming order decides the error.
    for (const Rule& r : rules_) {
        if (r.op != op || r.at == 0) continue;
        if (n == r.at || (r.persistent && n > r.at)) {
            ++failures_;
            if (partial) *partial = r.partial;
            return r.err;
        }
    }
    return 0;
}

void FaultVfs::before_mutation(const Node* node, std::uint64_t offset, const void* bytes, std::size_t len) {
    ++mutations_;
    // Measured before the change; peak_bytes() adds the present size, which covers the latest one.
    peak_ = std::max(peak_, used_bytes());
    if (crash_point_ == 0 || mutations_ != crash_point_ || picture_) return;
    picture_ = std::make_unique<Nodes>(deep_copy(nodes_, crash_model_ == CrashModel::PowerLoss));
    if (!node || !bytes || torn_ == TornWrite::None || len == 0) return;
    // A torn write: a prefix of it reached the disk (its file found by identity).
    constexpr std::uint64_t SECTOR = 512;
    // A 100-byte write at offset 1000 has its boundary at 1024, so 24 bytes reach the picture. 512
    // bytes at offset 512 end on the boundary and are not torn.
    const std::uint64_t boundary = (offset / SECTOR + 1) * SECTOR;
    if (boundary >= offset + len) return;  // within one sector: all or nothing
    const std::size_t part = static_cast<std::size_t>(boundary - offset);
    for (const auto& [name, live] : nodes_) {
        if (live.get() != node) continue;
        // The picture has nodes of its own, so the file found by pointer among the live ones is
        // reached there by name.
        auto& d = (*picture_)[name]->data;
        if (crash_model_ == CrashModel::PowerLoss) return;  // unsynced anyway
        apply(d, offset, bytes, part);
        return;
    }
}

std::unique_ptr<FileHandle> FaultVfs::open(const std::string& path, OpenMode mode, int& err) {
    err = 0;
    if (int e = before_op(FaultOp::Open, nullptr, path)) {
        err = e;
        return nullptr;
    }
    auto it = find(path);
    const bool writable = mode != OpenMode::ReadOnly;
    switch (mode) {
        case OpenMode::ReadOnly:
        case OpenMode::ReadWrite:
        case OpenMode::ReadWriteNoLink:
            if (it == nodes_.end()) {
                err = ENOENT;
                return nullptr;
            }
            break;
        case OpenMode::CreateNew:
        case OpenMode::CreatePrivate:
            // Refused ahead of before_mutation: an open that fails changes nothing and takes no
            // mutation number.
            if (it != nodes_.end()) {
                err = EEXIST;
                return nullptr;
            }
            [[fallthrough]];
        case OpenMode::Create:
            before_mutation();
            if (it == nodes_.end()) {
                it = nodes_.emplace(path, std::make_shared<Node>()).first;
            } else {
                // Only data is emptied. The durable bytes stay until the next sync, so a power
                // loss before it brings the old contents back.
                it->second->data.clear();
            }
            break;
    }
    return std::make_unique<FaultHandle>(*this, it->second, writable, path);
}

int FaultVfs::remove(const std::string& path) {
    if (int e = before_op(FaultOp::Remove, nullptr, path)) return e;
    auto it = find(path);
    if (it == nodes_.end()) return ENOENT;
    before_mutation();
    nodes_.erase(it);
    return 0;
}

int FaultVfs::rename(const std::string& from, const std::string& to) {
    if (int e = before_op(FaultOp::Rename, nullptr, from + " -> " + to)) return e;
    auto it = find(from);
    if (it == nodes_.end()) return ENOENT;
    before_mutation();
    auto node = it->second;
    // Erased before the target is looked up: when only the case changes, as in "a.dat" to "A.dat",
    // the lookup would otherwise find the source and keep the old spelling.
    nodes_.erase(it);
    auto target = find(to);
    if (target != nodes_.end()) {
        target->second = std::move(node);
    } else {
        nodes_.emplace(to, std::move(node));
    }
    return 0;
}

bool FaultVfs::exists(const std::string& path) { return find(path) != nodes_.end(); }

int FaultVfs::modified_time(const std::string& path, std::int64_t& epoch_seconds) {
    if (find(path) == nodes_.end()) return ENOENT;
    epoch_seconds = FAULT_VFS_FILE_TIME;
    return 0;
}

PathKind FaultVfs::kind(const std::string& path) {
    if (path.empty()) return PathKind::Missing;
    if (nodes_.count(path)) return PathKind::File;
    // The slash keeps "/logs/x" from making "/log" a folder. Names with a common prefix are
    // adjacent in the map, so checking the first one not below the prefix is enough.
    const std::string prefix = path.back() == '/' ? path : path + "/";
    auto it = nodes_.lower_bound(prefix);
    return it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0 ? PathKind::Folder
                                                                                  : PathKind::Missing;
}

bool FaultVfs::list_folder(const std::string& folder, std::vector<std::string>& names) {
    names.clear();
    const std::string prefix = folder.empty() || folder == "." ? "" : folder.back() == '/' ? folder : folder + "/";
    for (const auto& kv : nodes_) {
        if (kv.first.compare(0, prefix.size(), prefix) != 0) continue;
        std::string rest = kv.first.substr(prefix.size());
        if (const std::size_t slash = rest.find('/'); slash != std::string::npos) rest.resize(slash);
        if (!rest.empty() && (names.empty() || names.back() != rest)) names.push_back(rest);
    }
    // The root exists even with no files; another folder exists only through the files under it.
    return prefix.empty() || !names.empty();
}

int FaultVfs::sync_dir(const std::string& dir) {
    // Folder syncs share the Sync count with file syncs, so an nth passed to fail() must allow for
    // both. The added slash tells them apart in the trace.
    if (int e = before_op(FaultOp::Sync, nullptr, dir + "/")) return e;
    before_mutation();
    return 0;
}

int FaultVfs::free_space(const std::string&, std::uint64_t& bytes) {
    bytes = free_space_;
    // put() ignores the disk size, so the files may exceed it; the inner min then gives 0 where
    // the subtraction would wrap around.
    if (disk_size_ != 0) bytes = std::min(bytes, disk_size_ - std::min(disk_size_, used_bytes()));
    return 0;
}

std::uint64_t FaultVfs::used_bytes() const {
    std::uint64_t n = 0;
    for (const auto& kv : nodes_) n += kv.second->data.size();
    return n;
}

std::size_t FaultVfs::room_for(const Node& node, std::uint64_t offset, std::size_t len) {
    // Overwriting existing bytes needs no room, so it succeeds even on a full disk.
    if (disk_size_ == 0 || offset + len <= node.data.size()) return len;
    const std::uint64_t used = used_bytes();
    const std::uint64_t left = disk_size_ > used ? disk_size_ - used : 0;
    if (offset + len - node.data.size() <= left) return len;
    ++failures_;
    // Bytes up to the old end, and as many beyond it as the disk holds.
    const std::uint64_t end = node.data.size() + left;
    // With 100 bytes left and a 200-byte file, end is 300: a 200-byte write at offset 150 stores
    // 150, of which 50 overwrite and 100 are new.
    return offset >= end ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(len, end - offset));
}

std::string FaultVfs::resolve(const std::string& path) {
    auto it = find(path);
    // An unknown path comes back unchanged, so a new file gets the spelling it was asked for.
    return it == nodes_.end() ? path : it->first;
}

}  // namespace tarnik::platform
