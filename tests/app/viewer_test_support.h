// Shared by the viewer, help and shell-escape tests: a home folder and a separate current
// folder (both empty temporary folders; the current folder is put back afterwards), and small
// file helpers.
#pragma once

#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "support/temp_dir.h"

namespace tarnik::testing {

class ViewerFolders {
public:
    ViewerFolders() {
        char buf[PATH_MAX];
        if (::getcwd(buf, sizeof buf)) previous_ = buf;
        if (::chdir(cwd.path().c_str()) != 0) throw std::runtime_error("chdir failed");
        state.home = home.path();
        state.paths.settings = home.file("TARNIK.SET");
        state.work_buffer.assign(WORK_BUFFER_SIZE, 0);
    }
    ~ViewerFolders() {
        if (!previous_.empty() && ::chdir(previous_.c_str()) != 0) {
            // nothing more can be done in a destructor
        }
    }
    ViewerFolders(const ViewerFolders&) = delete;
    ViewerFolders& operator=(const ViewerFolders&) = delete;

    TempDir home;
    TempDir cwd;
    AppState state;

private:
    std::string previous_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace tarnik::testing
