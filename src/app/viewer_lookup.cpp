/*
 * Tries a file name in an ordered list of folders and returns the first hit in the form the
 * virtual file system resolves it to.
 */
#include "app/viewer_lookup.h"

#include <unistd.h>

#include <climits>

#include "platform/file.h"
#include "platform/paths.h"

namespace tarnik {

namespace {

std::string current_folder() {
    char buf[PATH_MAX];
    // getcwd can fail, for example when the folder was removed; "." keeps the list non-empty.
    if (::getcwd(buf, sizeof buf) == nullptr) return ".";
    return buf;
}

}  // namespace

std::vector<std::string> document_folders(const std::string& home) {
    std::vector<std::string> folders{current_folder()};
    if (!home.empty() && home != folders.front()) folders.push_back(home);
    return folders;
}

std::string locate_document(const std::string& name, const std::string& home) {
    for (const std::string& folder : document_folders(home)) {
        std::string path = platform::join_path(folder, name);
        if (platform::vfs().exists(path)) return platform::vfs().resolve(path);
    }
    return {};
}

}  // namespace tarnik
