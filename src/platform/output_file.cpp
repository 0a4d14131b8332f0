#include "platform/output_file.h"

#include <cerrno>

namespace tarnik::platform {

namespace {
constexpr std::size_t FLUSH_AT = 64 * 1024;
constexpr std::uint64_t WRITEBACK_AT = 1024 * 1024;
}  // namespace

int OutputFile::open(const std::string& path) {
    discard();
    offset_ = 0;
    written_back_ = 0;
    error_ = 0;
    const int err = replace_.begin(path);
    path_ = replace_.target().empty() ? vfs().resolve(path) : replace_.target();
    open_ = err == 0;
    return err;
}

int OutputFile::flush() {
    if (error_ == 0 && !buffer_.empty()) {
        const IoStatus st = replace_.file().write_at(offset_, buffer_.data(), buffer_.size());
        if (!st.ok()) error_ = st.err ? st.err : EIO;
        offset_ += buffer_.size();
        start_writeback_due(st);
    }
    buffer_.clear();
    return error_;
}

int OutputFile::write_through(std::string_view bytes) {
    const IoStatus st = replace_.file().write_at(offset_, bytes.data(), bytes.size());
    if (!st.ok()) error_ = st.err ? st.err : EIO;
    offset_ += bytes.size();
    start_writeback_due(st);
    return error_;
}

void OutputFile::start_writeback_due(const IoStatus& st) {
    // The disk starts on what was written, a stretch at a time, so that commit's sync finds
    // little left to do.
    if (st.ok() && offset_ - written_back_ >= WRITEBACK_AT) {
        replace_.file().start_writeback(written_back_, static_cast<std::size_t>(offset_ - written_back_));
        written_back_ = offset_;
    }
}

int OutputFile::write(std::string_view bytes) {
    if (!open_) return EBADF;
    if (error_ != 0) return error_;
    if (buffer_.empty() && bytes.size() >= FLUSH_AT) return write_through(bytes);
    buffer_.append(bytes);
    if (buffer_.size() >= FLUSH_AT) flush();
    return error_;
}

int OutputFile::commit() {
    if (!open_) return EBADF;
    open_ = false;
    const int err = flush();
    if (err != 0 || !replace_.file().is_open()) {
        replace_.abandon();
        return err != 0 ? err : EBADF;
    }
    // Once renamed in, the whole new file stands under its name: a folder that could not be
    // synced afterwards may at worst bring the earlier file back after a power loss, never a
    // torn one, so the output counts as written.
    const int err2 = replace_.commit();
    return replace_.renamed() ? 0 : err2;
}

void OutputFile::discard() {
    open_ = false;
    replace_.abandon();
    buffer_.clear();
}

File OutputFile::take_file() {
    flush();
    return std::move(replace_.file());
}

void OutputFile::give_back(File f) { replace_.file() = std::move(f); }

}  // namespace tarnik::platform
