/*
 * Reads files as raw bytes and spots leftovers by their name prefix.
 */
#include "support/file_text.h"

#include <filesystem>
#include <fstream>
#include <sstream>

std::string read_whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool temporary_left(const std::string& folder, const std::string& name) {
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string n = e.path().filename().string();
        // Searching backwards from position 0 tests the prefix only: out.dbf.tmp counts for
        // out.dbf, my_out.dbf does not.
        if (n != name && n.rfind(name, 0) == 0) return true;
    }
    return false;
}
