// Helpers for the table, QSO, companion and master tests: whole-file bytes and a Vfs that
// fails chosen operations.
#pragma once

#include "platform/file.h"

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarnik::testing {

std::vector<std::uint8_t> file_bytes(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Wraps the POSIX Vfs: the one fault-injecting layer of the engine's tests on real files.
// Writes to files whose path contains `match` fail once `writes_left` reaches 0 (writing half
// of the bytes first, like a full disk), `fail_times` of them, then work again; writes to the
// paths fail_writes names fail outright (EIO, nothing written); every sync fails while
// fail_sync is set; renames fail when fail_rename is set; free_space reports `free_bytes` when
// set.
class FaultVfs final : public platform::Vfs {
public:
    std::string match;
    long writes_left = -1;  // -1: never fail
    long fail_times = 1;
    std::function<bool(const std::string&)> fail_writes;
    bool fail_sync = false;
    bool fail_rename = false;
    std::int64_t free_bytes = -1;
    int writes_seen = 0;

    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override;
    int remove(const std::string& path) override { return platform::posix_vfs().remove(path); }
    int rename(const std::string& from, const std::string& to) override {
        if (fail_rename) return EIO;
        return platform::posix_vfs().rename(from, to);
    }
    bool exists(const std::string& path) override { return platform::posix_vfs().exists(path); }
    int sync_dir(const std::string& dir) override { return platform::posix_vfs().sync_dir(dir); }
    int free_space(const std::string& path, std::uint64_t& bytes) override {
        if (free_bytes >= 0) {
            bytes = static_cast<std::uint64_t>(free_bytes);
            return 0;
        }
        return platform::posix_vfs().free_space(path, bytes);
    }
    std::string resolve(const std::string& path) override { return platform::posix_vfs().resolve(path); }

    // Called by the handles: whether this write must fail.
    bool write_fails(const std::string& path);
};

}  // namespace tarnik::testing
