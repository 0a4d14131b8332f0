/*
 * Answers reads by laying the recorded writes over the bytes of the underlying file. open() hands
 * every handle on one resolved path the same patch list, so a write through one handle shows in
 * the others and outlives its own handle. write_at() only appends to that list; size() and
 * read_at() work out their results from it on each call.
 */
#include "db/journal_view.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnik {

namespace {

class OverlayHandle final : public platform::FileHandle {
public:
    OverlayHandle(std::unique_ptr<platform::FileHandle> base, std::shared_ptr<WriteOverlayVfs::Patches> p)
        : base_(std::move(base)), patches_(std::move(p)) {}

    platform::IoStatus read_at(std::uint64_t off, void* buf, std::size_t len) override {
        std::uint64_t size = 0;
        if (const platform::IoStatus s = this->size(size); !s.ok()) return s;
        if (off >= size) return {0, 0};
        // Clipped to the patched size: 100 bytes asked at offset 950 of a 1000-byte view give 50.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(len, size - off));
        auto* out = static_cast<std::uint8_t*>(buf);
        // Bytes between the end of the base file and a patch further out come from neither, so
        // they must read as zero.
        std::memset(out, 0, n);
        const platform::IoStatus s = base_->read_at(off, out, n);
        if (!s.ok()) return s;
        // Oldest first, so that where patches overlap the later write wins.
        for (const auto& p : *patches_) {
            // Overlap of the request and the patch: a read of 50 at 100 and a patch of 10 at 120
            // give a=120, b=130, copied to out+20.
            const std::uint64_t a = std::max(off, p.offset), b = std::min(off + n, p.offset + p.bytes.size());
            if (a < b) std::memcpy(out + (a - off), p.bytes.data() + (a - p.offset), static_cast<std::size_t>(b - a));
        }
        return {0, n};
    }
    platform::IoStatus write_at(std::uint64_t off, const void* buf, std::size_t len) override {
        const auto* b = static_cast<const std::uint8_t*>(buf);
        patches_->push_back({off, std::vector<std::uint8_t>(b, b + len)});
        return {0, len};
    }
    platform::IoStatus size(std::uint64_t& out) override {
        if (const platform::IoStatus s = base_->size(out); !s.ok()) return s;
        for (const auto& p : *patches_) out = std::max<std::uint64_t>(out, p.offset + p.bytes.size());
        return {};
    }
    platform::IoStatus truncate(std::uint64_t) override { return {EROFS, 0}; }
    platform::IoStatus sync() override { return {}; }
    platform::IoStatus close() override { return base_->close(); }

private:
    std::unique_ptr<platform::FileHandle> base_;
    std::shared_ptr<WriteOverlayVfs::Patches> patches_;
};

}  // namespace

std::unique_ptr<platform::FileHandle> WriteOverlayVfs::open(const std::string& path, platform::OpenMode mode,
                                                            int& err) {
    using platform::OpenMode;
    if (mode != OpenMode::ReadOnly && mode != OpenMode::ReadWrite && mode != OpenMode::ReadWriteNoLink) {
        err = EROFS;
        return nullptr;
    }
    auto base = base_.open(path, OpenMode::ReadOnly, err);
    if (!base) return nullptr;
    auto& p = patches_[base_.resolve(path)];
    if (!p) p = std::make_shared<Patches>();
    return std::make_unique<OverlayHandle>(std::move(base), p);
}

}  // namespace tarnik
