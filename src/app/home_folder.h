// The home folder stands where DOS had the executable's own folder: the data files and the
// definition file are named from it (HOME/TARNIK.DBS, HOME/TARNIK.DEF, ...).
//
// Chosen in this order:
//   1. TARNIK_HOME, when set and not empty (created when missing);
//   2. the executable's folder, when it already holds the settings file TARNIK.SET
//      (a portable install, as on DOS);
//   3. the per-user data folder $XDG_DATA_HOME/tarnik, or ~/.local/share/tarnik when
//      XDG_DATA_HOME is unset or not absolute (created when missing).
#pragma once

#include <functional>
#include <string>

namespace tarnik {

// The stem every data file takes inside the home folder.
constexpr const char* HOME_STEM = "TARNIK";

struct HomeFolderResult {
    bool ok = false;
    std::string path;  // absolute, without a trailing "/"
    bool create_when_missing = false;
    std::string error;  // why no folder could be chosen or created
};

struct HomeEnvironment {
    std::function<const char*(const char*)> getenv;  // environment lookup
    std::string executable_dir;                      // folder of the running program, or empty
};

// The environment of this process: ::getenv and the folder of /proc/self/exe (or argv0).
HomeEnvironment process_home_environment(const char* argv0);

// Chooses the folder (nothing is created yet, so that the usage text leaves no trace).
HomeFolderResult choose_home_folder(const HomeEnvironment& env);
// Creates the chosen folder when it is missing; false (and the reason in home.error) when
// that fails.
bool ensure_home_folder(HomeFolderResult& home);

// The "executable's own path" of the data-file naming: HOME/TARNIK.
std::string home_stem_path(const std::string& home);

// mkdir -p with mode 0700 for the folders it creates; true when the folder exists afterwards.
bool make_folders(const std::string& path, std::string& error);

}  // namespace tarnik
