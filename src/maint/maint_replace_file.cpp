#include "maint/maint_replace_file.h"

#include "platform/durable_file.h"
#include "platform/paths.h"

namespace tarnik::maint {

std::string folder_of(const std::string& path) { return platform::folder_of(path); }

void remove_replacement_leftovers(const std::string& target) {
    platform::Vfs& v = platform::vfs();
    const std::string resolved = v.resolve(target);
    for (const char* suffix : {".so~", ".rw~"})
        if (v.exists(resolved + suffix)) v.remove(resolved + suffix);
}

ReplacementFile::~ReplacementFile() {
    if (!keep_) abandon();
}

void ReplacementFile::abandon() {
    if (file_.is_open()) file_.close();
    if (!temp_.empty() && !keep_) platform::vfs().remove(temp_);
    temp_.clear();
}

ErrorCode ReplacementFile::create(const std::string& target, const char* suffix) {
    abandon();
    keep_ = false;
    failed_ = false;
    target_ = platform::vfs().resolve(target);
    temp_ = target_ + suffix;
    platform::Vfs& v = platform::vfs();
    v.remove(temp_);  // left by a run that crashed (a link under the name goes too, never followed)
    int e = 0;
    file_ = platform::File::open(temp_, platform::OpenMode::CreateNew, e);
    if (!file_.is_open()) {
        temp_.clear();
        return err::WORK_CREATE;
    }
    return err::OK;
}

ErrorCode ReplacementFile::write_at(std::uint64_t offset, const void* data, std::size_t len) {
    if (failed_ || !file_.is_open()) return err::DB_WRITE;
    if (len == 0) return err::OK;
    if (!file_.write_at(offset, data, len).ok()) {
        failed_ = true;
        return err::DB_WRITE;
    }
    return err::OK;
}

ErrorCode ReplacementFile::finish_as_temporary() {
    if (failed_ || !file_.is_open()) return err::DB_WRITE;
    if (!file_.sync().ok() || !file_.close().ok()) {
        failed_ = true;
        return err::DB_WRITE;
    }
    keep_ = true;
    return err::OK;
}

ErrorCode ReplacementFile::commit() {
    if (const ErrorCode c = finish_as_temporary(); c != err::OK) return c;
    keep_ = false;
    if (const ErrorCode c = durable_rename(temp_, target_); c != err::OK) {
        failed_ = true;
        return c;
    }
    temp_.clear();
    return err::OK;
}

ErrorCode durable_rename(const std::string& from, const std::string& to) {
    return platform::durable_rename(from, to) == 0 ? err::OK : err::DB_WRITE;
}

}  // namespace tarnik::maint
