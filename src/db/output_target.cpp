#include "db/output_target.h"

#include "db/convert_export.h"
#include "db/dbf_table.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/paths.h"
#include "platform/text.h"

#include <algorithm>

namespace tarnik {

namespace {

bool identity_of(const std::string& path, std::uint64_t& device, std::uint64_t& inode) {
    platform::FileIdentity id;
    if (platform::vfs().identify(platform::vfs().resolve(path), id) != 0) return false;
    device = id.device;
    inode = id.inode;
    return true;
}

}  // namespace

void ProtectedFiles::add(const std::string& path) {
    if (path.empty()) return;
    Id id{};
    if (identity_of(path, id.device, id.inode)) ids_.push_back(id);
    // The name too: a file that is not there yet, or a file system that cannot tell inodes.
    names_.push_back(platform::vfs().resolve(path));
}

bool ProtectedFiles::contains(const std::string& path) const {
    Id id{};
    const bool known = identity_of(path, id.device, id.inode);
    if (known) {
        for (const Id& p : ids_)
            if (p.device == id.device && p.inode == id.inode) return true;
    }
    const std::string name = platform::vfs().resolve(path);
    if (std::find(names_.begin(), names_.end(), name) != names_.end()) return true;
    if (!known) return false;
    // The files under the names as they are now.
    for (const std::string& n : names_) {
        Id now{};
        if (identity_of(n, now.device, now.inode) && now.device == id.device && now.inode == id.inode) return true;
    }
    return false;
}

bool has_data_extension(const std::string& path) {
    std::string ext = platform::extension_of(path);
    for (char& c : ext) c = platform::upper(c);
    static constexpr const char* DATA[] = {".DBS", ".DBR", ".MST", ".SET", ".DX0", ".DX1", ".DX2",
                                           ".DX3", ".DX4", ".NDX", ".ND$", ".DB$", ".DBJ", ".DBK", ".DBW"};
    return std::any_of(std::begin(DATA), std::end(DATA), [&](const char* e) { return ext == e; });
}

// A dBASE table the search output wrote: every field one of the export's items (no file of a
// log has only those). An earlier export may be replaced like any other output.
bool is_export_table(const DbfTable& t) {
    if (t.fields.empty()) return false;
    for (const DbfField& f : t.fields) {
        const auto item = std::find_if(EXPORT_ITEMS.begin(), EXPORT_ITEMS.end(),
                                       [&](const ExportItem& e) { return f.name == e.field; });
        if (item == EXPORT_ITEMS.end() || f.width > item->largest) return false;
    }
    return true;
}

bool looks_like_data_file(const std::string& path) {
    DbfTable t;
    const ErrorCode c = dbf_open(path, t, DbfAccess::ReadOnly);
    const bool export_table = t.is_open() && c == err::OK && is_export_table(t);
    if (t.is_open()) dbf_close(t);
    if (export_table) return false;
    if (c == err::OK || c == err::TABLE_SIZE_MISMATCH) return true;
    std::uint8_t h[12] = {};
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return false;
    const auto st = f.read_at(0, h, sizeof h);
    return st.ok() && st.count == sizeof h && h[0] == 0x1A && h[8] == 0 && h[9] == 1 && h[10] == 28 && h[11] == 0;
}

OutputTarget check_output_target(const std::string& path, const ProtectedFiles& protect) {
    if (protect.contains(path) || has_data_extension(path)) return OutputTarget::DataFile;
    platform::Vfs& v = platform::vfs();
    const std::string found = v.resolve(path);
    if (!v.exists(found)) return OutputTarget::Fresh;
    {
        // The lock the running system takes on its QSO table; released again at once.
        platform::FileLock lock;
        if (lock.acquire(found) == platform::LockResult::HeldElsewhere) return OutputTarget::InUse;
    }
    if (looks_like_data_file(found)) return OutputTarget::DataFile;
    return OutputTarget::Exists;
}

const char* output_refusal_text(OutputTarget t) {
    switch (t) {
        case OutputTarget::DataFile: return OUTPUT_DATA_FILE_REFUSAL;
        case OutputTarget::InUse: return OUTPUT_IN_USE_REFUSAL;
        default: return "";
    }
}

}  // namespace tarnik
