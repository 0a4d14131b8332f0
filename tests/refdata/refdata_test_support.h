// Helpers of the reference-data tests: files with set time stamps, reference data of the
// test's own and a headless console per test.
#pragma once

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "refdata/reference_browser.h"
#include "refdata/reference_data.h"
#include "support/headless_console.h"
#include "support/reference_lists.h"
#include "support/temp_dir.h"

namespace tarnik::testing {

inline void set_mtime(const std::string& path, std::int64_t epoch_seconds) {
    timeval tv[2] = {{static_cast<time_t>(epoch_seconds), 0}, {static_cast<time_t>(epoch_seconds), 0}};
    ASSERT_EQ(::utimes(path.c_str(), tv), 0);
}

inline std::string read_file(const std::string& path) {
    std::vector<std::uint8_t> b;
    if (platform::read_whole_file(path, b) != 0) return {};
    return std::string(b.begin(), b.end());
}

inline bool file_exists(const std::string& path) { return platform::vfs().exists(path); }

class RefdataTest : public ::testing::Test {
protected:
    RefdataTest() { reference_browser_reset(); }
    ~RefdataTest() override { reference_reset(refs); }

    // Writes a file with a fixed stamp (2024-05-06 12:00 UTC unless told).
    std::string put(const std::string& name, const std::string& bytes, std::int64_t mtime = 1714996800) {
        const std::string p = dir.file(name);
        EXPECT_TRUE(reflists::write_bytes(p, bytes));
        set_mtime(p, mtime);
        return p;
    }
    std::u8string screen_text() const {
        std::u8string all;
        for (int r = 1; r <= 25; ++r) all += hc.row_text(r) + u8"\n";
        return all;
    }

    HeadlessConsole hc;
    TempDir dir;
    // The reference data the test loads and looks up.
    ReferenceData refs;
};

}  // namespace tarnik::testing
