/*
 * Works on path names as plain strings, cutting at the last "/" without touching the disk;
 * same_file() alone asks the file layer and stat. Both extension helpers cut at the offset
 * extension_start() finds, so they agree on what an extension is.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/file.h"

namespace tarnik::platform {

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool same_file(const std::string& a, const std::string& b) {
    Vfs& v = vfs();
    const std::string ra = v.resolve(a), rb = v.resolve(b);
    // Equal resolved names settle it before stat, so a name that does not exist yet still matches
    // itself.
    if (ra == rb) return true;
    struct stat sa {
    }, sb{};
    // The device must match too, since inode numbers repeat between file systems.
    return ::stat(ra.c_str(), &sa) == 0 && ::stat(rb.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string base_name(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (name.empty()) return folder;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string beside(const std::string& path, const std::string& name) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

namespace {

// Where the extension begins (path.size() when there is none).
std::size_t extension_start(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    // The larger bound keeps the search inside the last component. "/log/TARNIK.DBR" has 15
    // characters, so from is max(11, 5) = 11 and the dot at 11 is found; in "a.jpeg" the dot at 1
    // lies before from = 2, so nothing counts as extension.
    const std::size_t from = std::max(path.size() >= 4 ? path.size() - 4 : 0, start);
    for (std::size_t i = path.size(); i > from; --i) {
        if (path[i - 1] == '.') return i - 1;
    }
    return path.size();
}

}  // namespace

std::string with_extension(const std::string& path, const std::string& ext) {
    return path.substr(0, extension_start(path)) + ext;
}

std::string extension_of(const std::string& path) { return path.substr(extension_start(path)); }

}  // namespace tarnik::platform
