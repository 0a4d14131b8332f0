// Every input that once made a fuzz target fail is kept in fuzz/corpus-regressions/<target>/
// and replayed here under the normal build (and its sanitizer build). The targets also run
// over sound files and over cut and flipped copies of them, so that their bodies are
// exercised even where no regression is kept.
#include "harness_support.h"
#include "targets/fuzz_targets.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarnik::harness {
namespace {

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzRegressions, EveryKeptInputRunsCleanly) {
    const std::filesystem::path root = std::filesystem::path(TARNIK_SOURCE_DIR) / "fuzz" / "corpus-regressions";
    std::size_t replayed = 0;
    for (const auto& t : fuzz::all_targets()) {
        const auto dir = root / t.name;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto& f : std::filesystem::directory_iterator(dir)) {
            if (!f.is_regular_file()) continue;
            SCOPED_TRACE(f.path().string());
            const auto b = read_bytes(f.path());
            EXPECT_EQ(t.run(b.data(), b.size()), 0);
            ++replayed;
        }
    }
    std::printf("[ fuzz     ] %zu kept inputs replayed\n", replayed);
}

TEST(FuzzRegressions, TargetsRunOverSoundAndDamagedFiles) {
    platform::FaultVfs vfs;
    {
        platform::ScopedVfs scoped(vfs);
        make_log("/log", 70, 30, 5);
    }
    const auto img = vfs.image();
    const std::pair<const char*, const char*> inputs[] = {
        {"table", "/log/TARNIK.DBS"}, {"table", "/log/TARNIK.MST"},     {"index", "/log/TARNIK.DX0"},
        {"index", "/log/TARNIK.DX4"}, {"companion", "/log/TARNIK.DBR"}, {"checker", "/log/TARNIK.DBS"}};
    for (const auto& [target, file] : inputs) {
        SCOPED_TRACE(std::string(target) + " " + file);
        const auto& sound = img.at(file);
        for (const auto& t : fuzz::all_targets()) {
            if (std::string(t.name) != target) continue;
            EXPECT_EQ(t.run(sound.data(), sound.size()), 0);
            for (std::size_t cut : {std::size_t{0}, std::size_t{11}, std::size_t{520}, sound.size() / 2}) {
                if (cut > sound.size()) continue;
                EXPECT_EQ(t.run(sound.data(), cut), 0);
            }
            for (std::size_t at = 0; at < sound.size(); at += 37) {
                auto flipped = sound;
                flipped[at] ^= 0xA5;
                EXPECT_EQ(t.run(flipped.data(), flipped.size()), 0);
            }
        }
    }
}

}  // namespace
}  // namespace tarnik::harness
