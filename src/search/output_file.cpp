#include "search/output_file.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace tarnik {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

}  // namespace

OutputFormat output_format_of(std::string_view path) {
    const auto slash = path.find_last_of("/\\:");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return OutputFormat::LogList;
    const std::string ext = upper(name.substr(dot));
    if (ext == ".DBF") return OutputFormat::Dbase;
    if (ext == ".K3") return OutputFormat::K3;
    return OutputFormat::LogList;
}

bool same_file(const std::string& a, const std::string& b) {
    const std::string ra = platform::vfs().resolve(a);
    const std::string rb = platform::vfs().resolve(b);
    struct stat sa {
    }, sb{};
    if (::stat(ra.c_str(), &sa) == 0 && ::stat(rb.c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return ra == rb;
}

bool names_one_of(const std::string& path, const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (!f.empty() && same_file(path, f)) return true;
    return false;
}

OutputReplacement::OutputReplacement(std::string target) : target_(std::move(target)) {
    // Beside the file an existing target is found under, whatever the case of its name.
    const std::string to = platform::vfs().resolve(target_);
    temporary_ = platform::unique_work_name(platform::folder_of(to), platform::base_name(to));
}

OutputReplacement::~OutputReplacement() {
    if (!done_) platform::vfs().remove(temporary_);
}

bool OutputReplacement::commit() {
    done_ = true;
    platform::Vfs& v = platform::vfs();
    // An existing file of another case is the one replaced. Once the rename is done the
    // output is in place, even when the folder could not be synced after it.
    if (platform::durable_rename(temporary_, v.resolve(target_)) != 0 && v.exists(temporary_)) {
        v.remove(temporary_);
        return false;
    }
    return true;
}

}  // namespace tarnik
