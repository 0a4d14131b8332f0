/*
 * Maps DOS-style names to full POSIX paths and derives the data file names from one stem. A
 * PathMap supplies the current folder and a folder for each drive letter; posix_path applies it to
 * one name, and derive_data_paths calls that for each file of the chosen set.
 */
#include "app/data_paths.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

#include "console/file_names.h"
#include "platform/paths.h"

namespace tarnik {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "/data//" becomes "/data"; the root "/" is kept.
std::string without_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

PathMap PathMap::fixed(const std::string& home, const std::string& cwd) {
    PathMap m;
    m.cwd = without_trailing_slashes(cwd);
    for (auto& root : m.drive_root) root = without_trailing_slashes(home);
    return m;
}

PathMap PathMap::from_environment(const std::string& home) {
    char buf[PATH_MAX];
    // If the current folder cannot be read, home stands in for it.
    std::string cwd = ::getcwd(buf, sizeof buf) ? std::string(buf) : home;
    PathMap m = fixed(home, cwd);
    for (int i = 0; i < 26; ++i) {
        std::string name = "TARNIK_DRIVE_";
        name += static_cast<char>('A' + i);
        const char* v = std::getenv(name.c_str());
        // Only an absolute value replaces the home folder; an unset, empty or relative one leaves
        // it.
        if (v && v[0] == '/') m.drive_root[static_cast<std::size_t>(i)] = without_trailing_slashes(v);
    }
    return m;
}

// With drive B on /mnt/b, "b:\DATA\LOG.DBS" gives "/mnt/b/DATA/LOG.DBS". Without a drive letter,
// "\DATA\LOG.DBS" becomes the absolute "/DATA/LOG.DBS".
std::string posix_path(const std::string& name, const PathMap& map) {
    std::string rest = name;
    std::string base = map.cwd;
    if (rest.size() >= 2 && is_letter(rest[0]) && rest[1] == ':') {
        // Clearing bit 0x20 makes an ASCII letter upper case; is_letter has made sure of one, so
        // the index stays within 0 to 25.
        char drive = static_cast<char>(rest[0] & ~0x20);
        base = map.drive_root[static_cast<std::size_t>(drive - 'A')];
        rest.erase(0, 2);
        // "X:NAME" and "X:\NAME" both name NAME in the drive's folder.
        while (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) rest.erase(0, 1);
    }
    for (char& c : rest) {
        if (c == '\\') c = '/';
    }
    if (!rest.empty() && rest[0] == '/') return rest;
    return platform::join_path(base, rest);
}

DeriveResult derive_data_paths(DataPaths& paths, const std::string& path, PathSet which, const PathMap& map) {
    DeriveResult result;
    // Every name is checked before any is stored, so a refusal leaves the paths as they were.
    auto named = [&](const char* extension, std::string& out) {
        // After the first refusal the remaining calls do nothing, so the result keeps the first
        // refused name.
        if (!result.ok) return;
        std::string given = set_extension(path, extension);
        // The length is measured with the extension in place and before mapping: 79 characters
        // pass, 80 are refused.
        if (given.size() > MAX_GIVEN_NAME_LENGTH) {
            result.ok = false;
            result.refused_name = given;
            result.reason = "file name longer than 79 characters";
            return;
        }
        std::string full = posix_path(given, map);
        if (full.size() > MAX_POSIX_PATH_LENGTH) {
            result.ok = false;
            result.refused_name = given;
            result.reason = "file path too long";
            return;
        }
        out = full;
    };

    // Starting from a copy keeps the names that set J does not touch: table, companion and indexes
    // 0 and 1.
    DataPaths next = paths;
    if (which == PathSet::D) {
        named(".DBS", next.qso_table);
        named(".DBR", next.companion);
        named(".DX0", next.index[0]);
        named(".DX1", next.index[1]);
    }
    named(".MST", next.master);
    named(".SET", next.settings);
    // .DX1 with its digit raised to 2, 3 and 4.
    for (int k = 2; k <= 4; ++k) {
        std::string ext = ".DX1";
        ext.back() = static_cast<char>('0' + k);
        named(ext.c_str(), next.index[static_cast<std::size_t>(k)]);
    }
    if (result.ok) paths = next;
    return result;
}

}  // namespace tarnik
