/*
 * Gives tests whole files as byte vectors, and a Vfs over real files in which chosen operations
 * fail. FaultVfs::open wraps the POSIX handle in a FaultHandle, which consults the Vfs before
 * writes and syncs and passes the rest through. The handle holds a reference to the Vfs, so
 * switches set after opening still act on it, and the Vfs must outlive its handles.
 */
#include "dbf_test_support.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tarnik::testing {

std::vector<std::uint8_t> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

namespace {

class FaultHandle final : public platform::FileHandle {
public:
    FaultHandle(std::unique_ptr<platform::FileHandle> inner, FaultVfs& vfs, std::string path)
        : inner_(std::move(inner)), vfs_(vfs), path_(std::move(path)) {}
    platform::IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) override {
        return inner_->read_at(offset, buf, len);
    }
    platform::IoStatus write_at(std::uint64_t offset, const void* buf, std::size_t len) override {
        // This test comes first, so a write refused here neither raises writes_seen nor uses up
        // writes_left or fail_times.
        if (vfs_.fail_writes && vfs_.fail_writes(path_)) return {EIO, 0};
        if (vfs_.write_fails(path_)) {
            // A 512-byte write puts 256 bytes in the file and reports ENOSPC with 256; a 1-byte
            // write puts none.
            const std::size_t half = len / 2;
            if (half > 0) inner_->write_at(offset, buf, half);
            return {ENOSPC, half};
        }
        return inner_->write_at(offset, buf, len);
    }
    platform::IoStatus size(std::uint64_t& out) override { return inner_->size(out); }
    platform::IoStatus truncate(std::uint64_t len) override { return inner_->truncate(len); }
    platform::IoStatus sync() override { return vfs_.fail_sync ? platform::IoStatus{EIO, 0} : inner_->sync(); }
    platform::IoStatus close() override { return inner_->close(); }

private:
    std::unique_ptr<platform::FileHandle> inner_;
    FaultVfs& vfs_;
    std::string path_;
};

}  // namespace

bool FaultVfs::write_fails(const std::string& path) {
    if (path.find(match) == std::string::npos) return false;
    ++writes_seen;
    if (writes_left < 0) return false;
    // With writes_left 2 and fail_times 1, two matching writes pass, the third fails and later
    // ones pass, because writes_left stays at 0 while fail_times has run out.
    if (writes_left == 0) {
        if (fail_times <= 0) return false;
        --fail_times;
        return true;
    }
    --writes_left;
    return false;
}

std::unique_ptr<platform::FileHandle> FaultVfs::open(const std::string& path, platform::OpenMode mode, int& err) {
    auto inner = platform::posix_vfs().open(path, mode, err);
    if (!inner) return nullptr;
    return std::make_unique<FaultHandle>(std::move(inner), *this, path);
}

}  // namespace tarnik::testing
