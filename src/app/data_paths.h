// The names of the data files, all derived from one stem path (the home folder's TARNIK by
// default, or the value of -d / -j). DOS-style names given by the operator (drive letter,
// backslashes) are mapped to POSIX paths here, so every name held in DataPaths is a full POSIX
// path that the file layer can open as it stands.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace tarnik {

// A name as the operator gives it had a buffer of 80 bytes: at most 79 characters.
constexpr std::size_t DATA_PATH_BUFFER = 80;
constexpr std::size_t MAX_GIVEN_NAME_LENGTH = DATA_PATH_BUFFER - 1;
// The full POSIX path a name maps to must fit the operating system's limit.
constexpr std::size_t MAX_POSIX_PATH_LENGTH = 4095;

struct DataPaths {
    std::array<std::string, 5> index;  // .DX0-.DX4; index bit k (1 << k) names index[k]
    std::string companion;             // .DBR
    std::string settings;              // .SET
    std::string qso_table;             // .DBS
    std::string master;                // .MST
};

// How DOS-style names reach the POSIX file system:
//   "X:" at the start names the folder drive_root[X] (from TARNIK_DRIVE_X, else the home
//   folder); "\" becomes "/"; a name that is not absolute after that is taken relative to cwd.
struct PathMap {
    std::string cwd;                         // absolute, without a trailing "/"
    std::array<std::string, 26> drive_root;  // absolute folders for A: to Z:

    // cwd from the process, every drive from TARNIK_DRIVE_<letter> or else home.
    static PathMap from_environment(const std::string& home);
    // Every drive on home, cwd as given; for tests.
    static PathMap fixed(const std::string& home, const std::string& cwd);
};

// The full POSIX path of a name given in DOS style or POSIX style.
std::string posix_path(const std::string& name, const PathMap& map);

enum class PathSet : char {
    D = 'D',  // all nine names
    J = 'J',  // the master side only: master, settings, indexes 2-4
};

// The outcome of derive_data_paths: ok, or the reason the name was refused (the paths are then
// left as they were).
struct DeriveResult {
    bool ok = true;
    std::string refused_name;  // the name as given, for the message
    std::string reason;        // a short English reason
};

// Derives the names of set `which` from the stem of `path` (its extension, when one of its last
// four characters is ".", is replaced). A name longer than its buffer is refused, never cut.
DeriveResult derive_data_paths(DataPaths& paths, const std::string& path, PathSet which, const PathMap& map);

}  // namespace tarnik
