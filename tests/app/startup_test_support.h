// A home folder for start-up tests: the run's state with every data file named under it, and
// the files a running station has (settings, a small master file, a log).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/data_paths.h"
#include "app/exit_path.h"
#include "app/home_folder.h"
#include "settings/settings_file.h"
#include "db/index_slots.h"
#include "support/temp_dir.h"
#include "support/synthetic_log.h"

namespace tarnik::testing {

inline std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Writes the 32-bit record count of a table (or the entry count of a companion file) at
// byte 4 of its header, as a crash before the header was stored leaves it.
inline void poke_count(const std::string& path, std::uint32_t count) {
    std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(4);
    for (int i = 0; i < 4; ++i) f.put(static_cast<char>((count >> (8 * i)) & 0xFF));
}

struct StartUpHome {
    TempDir dir;
    AppState state;

    StartUpHome() {
        state.dispatch = default_dispatch_table();
        state.home = dir.path();
        state.work_buffer.assign(WORK_BUFFER_SIZE, 0);
        derive_data_paths(state.paths, home_stem_path(dir.path()), PathSet::D, PathMap::fixed(dir.path(), dir.path()));
    }
    ~StartUpHome() {
        close_all_files(state);
        index_slots_close(state.files.indexes());
    }
    std::string file(const std::string& name) const { return dir.file(name); }

    // Settings and a master file of 40 codes; a log of `qsos` contacts unless negative.
    void make_station(int qsos) const {
        ASSERT_EQ(settings_create_default(state.paths.settings), err::OK);
        ASSERT_EQ(synthetic::write_master(dir.path(), 40, 7), err::OK);
        if (qsos >= 0) {
            ASSERT_EQ(synthetic::write_log(dir.path(), static_cast<std::size_t>(qsos), 11), err::OK);
        }
    }
};

}  // namespace tarnik::testing
