// A view of the files as a replay of the registration journal would leave them, without
// changing them: a file system over the one in force whose writes stay in memory. The checker
// looks at a log with registrations waiting in its journal through it, so that it reports the
// log start-up will find rather than the files half way.
#pragma once

#include "platform/file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarnik {

class WriteOverlayVfs final : public platform::Vfs {
public:
    // The writes of one file, in the order they were made.
    struct Patch {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> bytes;
    };
    using Patches = std::vector<Patch>;

    explicit WriteOverlayVfs(platform::Vfs& base) : base_(base) {}

    // Files are opened read-only below; a file opened for writing keeps its writes here.
    // Nothing is created, renamed or removed (EROFS).
    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override;
    int remove(const std::string&) override { return 30; /* EROFS */ }
    int rename(const std::string&, const std::string&) override { return 30; }
    bool exists(const std::string& path) override { return base_.exists(path); }
    int sync_dir(const std::string&) override { return 0; }
    int free_space(const std::string& path, std::uint64_t& bytes) override { return base_.free_space(path, bytes); }
    std::string resolve(const std::string& path) override { return base_.resolve(path); }
    int modified_time(const std::string& path, std::int64_t& s) override { return base_.modified_time(path, s); }
    platform::PathKind kind(const std::string& path) override { return base_.kind(path); }
    bool list_folder(const std::string& f, std::vector<std::string>& names) override {
        return base_.list_folder(f, names);
    }
    int identify(const std::string& path, platform::FileIdentity& out) override { return base_.identify(path, out); }

private:
    platform::Vfs& base_;
    std::map<std::string, std::shared_ptr<Patches>> patches_;
};

}  // namespace tarnik
