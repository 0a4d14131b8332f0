/*
 * Works out which folder holds the program's data files and, as a separate step, creates it. The
 * environment lookup and the executable's folder are gathered into one value, from which
 * choose_home_folder derives a path or an error text. ensure_home_folder takes that result
 * afterwards and creates the folder only where the choice asked for it.
 */
#include "app/home_folder.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file.h"
#include "platform/paths.h"

namespace tarnik {

namespace {

// Stops at one character so that the root stays "/"; "/a//" becomes "/a".
std::string without_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Works on the text alone: "log" started from /home/op gives /home/op/log, while ".." and symbolic
// links stay unresolved.
std::string absolute_of(const std::string& p) {
    if (!p.empty() && p[0] == '/') return without_trailing_slashes(p);
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) return without_trailing_slashes(p);
    std::string cwd = buf;
    if (p.empty() || p == ".") return cwd;
    return without_trailing_slashes(cwd + (cwd == "/" ? "" : "/") + p);
}

bool is_folder(const std::string& p) { return platform::vfs().is_directory(p); }

}  // namespace

std::string home_stem_path(const std::string& home) { return home + (home == "/" ? "" : "/") + HOME_STEM; }

// Tries each prefix in turn: for "/a/b" the empty part before the first slash is skipped, then
// "/a" and "/a/b" are made.
bool make_folders(const std::string& path, std::string& error) {
    if (is_folder(path)) return true;
    std::string part;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        if (next == std::string::npos) next = path.size();
        part = path.substr(0, next);
        pos = next + 1;
        if (part.empty()) continue;
        if (is_folder(part)) continue;
        // EEXIST is let through because another process may have made the folder since the check
        // above. If a plain file has the name, a deeper mkdir or the final check fails instead.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = "cannot create folder " + part + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!is_folder(path)) {
        error = path + " is not a folder";
        return false;
    }
    return true;
}

HomeEnvironment process_home_environment(const char* argv0) {
    HomeEnvironment env;
    env.getenv = [](const char* name) -> const char* { return std::getenv(name); };
    char buf[PATH_MAX];
    // readlink adds no terminating zero, so one byte is kept back for it.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = '\0';
        env.executable_dir = platform::folder_of(buf);
    } else if (argv0 && std::strchr(argv0, '/')) {
        // Only a name with a slash is a path; a bare command name was found through PATH and says
        // nothing about its folder.
        char real[PATH_MAX];
        if (::realpath(argv0, real)) env.executable_dir = platform::folder_of(real);
    }
    return env;
}

HomeFolderResult choose_home_folder(const HomeEnvironment& env) {
    HomeFolderResult r;
    // Unset and empty variables both come back as an empty string, so the tests below treat them
    // alike.
    auto get = [&](const char* name) -> std::string {
        const char* v = env.getenv ? env.getenv(name) : nullptr;
        return v ? std::string(v) : std::string();
    };

    std::string chosen;
    if (std::string h = get("TARNIK_HOME"); !h.empty()) {
        chosen = absolute_of(h);
    } else if (!env.executable_dir.empty() && platform::vfs().exists(env.executable_dir + "/TARNIK.SET")) {
        // create_when_missing stays false: the folder exists, since TARNIK.SET was found in it.
        r.ok = true;
        r.path = without_trailing_slashes(env.executable_dir);
        return r;
    } else if (std::string x = get("XDG_DATA_HOME"); !x.empty() && x[0] == '/') {
        chosen = without_trailing_slashes(x) + "/tarnik";
    } else {
        std::string home = get("HOME");
        if (home.empty()) {
            // The user database is asked only when HOME is unset or empty; a relative HOME ends in
            // the error below.
            if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
        }
        if (home.empty() || home[0] != '/') {
            r.error = "no home folder: set TARNIK_HOME or HOME";
            return r;
        }
        chosen = without_trailing_slashes(home) + "/.local/share/tarnik";
    }

    r.ok = true;
    r.path = chosen;
    r.create_when_missing = true;
    return r;
}

// A failed creation leaves home.ok true, so callers must go by the return value.
bool ensure_home_folder(HomeFolderResult& home) {
    if (!home.ok) return false;
    if (!home.create_when_missing) return true;
    return make_folders(home.path, home.error);
}

}  // namespace tarnik
