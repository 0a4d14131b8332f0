// A file system that passes everything to the POSIX one. Tests derive from it to watch or fail
// chosen operations: wrap() puts a handle of their own (usually a PassThroughHandle with one
// operation overridden) around each file opened.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/file.h"

namespace tarnik::testing {

// Each operation hands its arguments to the inner handle and returns that handle's status
// untouched. A derived class that overrides one of them still reaches the real file through the
// rest, and can call the base version to let an operation through.
class PassThroughHandle : public platform::FileHandle {
public:
    // Takes ownership of `inner`, which must not be null: every method calls through it unchecked.
    explicit PassThroughHandle(std::unique_ptr<platform::FileHandle> inner) : inner_(std::move(inner)) {}
    platform::IoStatus read_at(std::uint64_t off, void* buf, std::size_t len) override {
        return inner_->read_at(off, buf, len);
    }
    platform::IoStatus write_at(std::uint64_t off, const void* buf, std::size_t len) override {
        return inner_->write_at(off, buf, len);
    }
    platform::IoStatus size(std::uint64_t& out) override { return inner_->size(out); }
    platform::IoStatus truncate(std::uint64_t len) override { return inner_->truncate(len); }
    platform::IoStatus sync() override { return inner_->sync(); }
    platform::IoStatus sync_data() override { return inner_->sync_data(); }
    platform::IoStatus close() override { return inner_->close(); }

private:
    // Private, so a derived handle reaches it through the base methods; it is destroyed along with
    // the wrapper.
    std::unique_ptr<platform::FileHandle> inner_;
};

class PassThroughVfs : public platform::Vfs {
public:
    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override {
        auto inner = platform::posix_vfs().open(path, mode, err);
        // A failed open skips wrap(), so an override never receives null, and `err` keeps what the
        // POSIX open stored in it.
        if (!inner) return nullptr;
        return wrap(std::move(inner));
    }
    // The operations by path go straight to the POSIX system and never meet wrap(); a test that
    // wants one of them to fail overrides it here.
    int remove(const std::string& p) override { return platform::posix_vfs().remove(p); }
    int rename(const std::string& a, const std::string& b) override { return platform::posix_vfs().rename(a, b); }
    bool exists(const std::string& p) override { return platform::posix_vfs().exists(p); }
    int sync_dir(const std::string& d) override { return platform::posix_vfs().sync_dir(d); }
    int free_space(const std::string& p, std::uint64_t& b) override { return platform::posix_vfs().free_space(p, b); }
    std::string resolve(const std::string& p) override { return platform::posix_vfs().resolve(p); }
    int identify(const std::string& p, platform::FileIdentity& out) override {
        return platform::posix_vfs().identify(p, out);
    }

protected:
    // The default returns the same handle, so no layer is added until a test overrides this. An
    // override owns `inner` and returns the handle the opener will use.
    virtual std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) { return inner; }
};

}  // namespace tarnik::testing
