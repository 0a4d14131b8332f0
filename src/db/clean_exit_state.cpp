#include "db/clean_exit_state.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "platform/clock.h"
#include "platform/file.h"

namespace tarnik {

namespace {

// The state file is text, one line per data file after the first:
//   LINE      CONTENTS
//   first     "TARNIK-CLEAN 1"
//   per file  size device inode mtime_ns ctime_ns header-hex path
// where header-hex is the file's first HEADER_BYTES bytes (fewer for a shorter file) in hex.
constexpr const char* MAGIC = "TARNIK-CLEAN 1";
constexpr std::size_t HEADER_BYTES = 32;

struct NotedFile {
    platform::FileIdentity id;
    std::string header_hex;
};

bool note_file(const std::string& path, NotedFile& out, bool sync_first = false) {
    if (platform::vfs().identify(path, out.id) != 0) return false;
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return false;
    // What the state vouches for must be on the disk before the state is: the run wrote some
    // files (the indexes) without waiting for the disk.
    if (sync_first && !f.sync().ok()) return false;
    std::uint8_t head[HEADER_BYTES];
    const platform::IoStatus s = f.read_at(0, head, sizeof head);
    if (!s.ok()) return false;
    out.header_hex.clear();
    static const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < s.count; ++i) {
        out.header_hex += digits[head[i] >> 4];
        out.header_hex += digits[head[i] & 15];
    }
    if (out.header_hex.empty()) out.header_hex = "-";
    return true;
}

std::string line_of(const NotedFile& n, const std::string& path) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRId64 " %" PRId64 " ", n.id.size,
                  n.id.device, n.id.inode, n.id.mtime_ns, n.id.ctime_ns);
    return buf + n.header_hex + " " + path + "\n";
}

}  // namespace

std::string clean_exit_state_path(const std::string& qso_table) {
    const std::size_t slash = qso_table.rfind('/');
    const std::size_t dot = qso_table.rfind('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_ext ? qso_table.substr(0, dot) : qso_table) + ".CLN";
}

ErrorCode clean_exit_record(const std::string& state_path, const std::vector<std::string>& files) {
    std::string text = std::string(MAGIC) + "\n";
    std::int64_t newest = 0;
    for (const std::string& path : files) {
        NotedFile n;
        if (!note_file(path, n, true)) {
            clean_exit_forget(state_path);
            return err::OK;  // nothing to vouch for: the next start checks everything
        }
        newest = std::max({newest, n.id.mtime_ns, n.id.ctime_ns});
        text += line_of(n, path);
    }
    // The file system's clock advances in ticks: the state must be written in a later tick than
    // the files' last change, or the next start cannot tell a change made right after it.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (platform::write_whole_file_atomic(state_path, text.data(), text.size()) != 0) {
            clean_exit_forget(state_path);
            return err::CANNOT_OPEN;
        }
        platform::FileIdentity own;
        if (platform::vfs().identify(state_path, own) != 0) break;
        if (own.mtime_ns > newest) return err::OK;
        platform::pause_micros(2000);
    }
    clean_exit_forget(state_path);
    return err::OK;
}

bool clean_exit_matches(const std::string& state_path, const std::vector<std::string>& files) {
    std::vector<std::uint8_t> bytes;
    if (platform::read_whole_file(state_path, bytes) != 0) return false;
    platform::FileIdentity own;
    if (platform::vfs().identify(state_path, own) != 0) return false;
    std::string expected = std::string(MAGIC) + "\n";
    for (const std::string& path : files) {
        NotedFile n;
        if (!note_file(path, n)) return false;
        if (n.id.mtime_ns >= own.mtime_ns || n.id.ctime_ns >= own.mtime_ns) return false;
        expected += line_of(n, path);
    }
    return expected.size() == bytes.size() && std::memcmp(expected.data(), bytes.data(), bytes.size()) == 0;
}

void clean_exit_forget(const std::string& state_path) {
    if (platform::vfs().exists(state_path)) platform::vfs().remove(state_path);
}

}  // namespace tarnik
