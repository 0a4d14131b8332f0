// Reference sources cut short or holding garbage: the load never crashes; it either loads
// the stations that are whole (each found with its own texts) or refuses the source with a
// code and leaves no cache of it behind.
#include "harness_support.h"

#include "app/fatal_error.h"
#include "refdata/reference_data.h"
#include "support/headless_console.h"
#include "support/reference_lists.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <random>
#include <unistd.h>

namespace tarnik::harness {
namespace {

std::string garbage(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

TEST(ReferenceDamage, DamagedSourcesLoadTheirWholeStationsOrAreRefused) {
    const std::string v = reflists::text_source(40);
    const std::string e = reflists::plain_e_file(400);
    struct Case {
        const char* name;
        int slot;
        const char* file;
        std::string bytes;
        std::uint64_t whole;  // the first stations that must be found when it loads
    };
    const Case cases[] = {
        {"V cut inside a station line", REFERENCE_SLOT_V, "V.TXT", v.substr(0, v.size() / 2), 15},
        {"V without its end byte", REFERENCE_SLOT_V, "V.TXT", v.substr(0, v.size() - 1), 40},
        {"V with a 10,000-byte line", REFERENCE_SLOT_V, "V.TXT",
         v.substr(0, v.size() - 1) + "'" + std::string(10000, 'Q') + "\r\n\x1a", 40},
        {"V with NUL bytes in a line", REFERENCE_SLOT_V, "V.TXT",
         v.substr(0, v.size() - 1) + std::string("'JA9ZZZ\0\0\0NAME\r\n", 17) + "\x1a", 40},
        {"V of garbage", REFERENCE_SLOT_V, "V.TXT", garbage(8192, 1), 0},
        {"V empty", REFERENCE_SLOT_V, "V.TXT", "", 0},
        {"E cut inside a record", REFERENCE_SLOT_E, "E.DAT", e.substr(0, 26 + 26 * 200 + 11), 200},
        // Records out of order: the source counts as unsorted, which the system refuses.
        {"E with garbage after whole records", REFERENCE_SLOT_E, "E.DAT", e + garbage(999, 2), 0},
        {"E of garbage", REFERENCE_SLOT_E, "E.DAT", garbage(8192, 3), 0},
        {"E title only", REFERENCE_SLOT_E, "E.DAT", e.substr(0, 26), 0},
        {"E empty", REFERENCE_SLOT_E, "E.DAT", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string src = dir.file(c.file);
        ASSERT_TRUE(reflists::write_bytes(src, c.bytes));
        testing::HeadlessConsole hc;
        ReferenceData refs;
        reference_reset(refs);
        ErrorCode code = err::OK;
        try {
            code = reference_load(refs, c.slot, src);
        } catch (const FatalError& f) {
            code = f.code();  // the system's report of a source it cannot take
        }
        std::printf("[ damage   ] %s: %s\n", c.name,
                    code == err::OK ? "loaded" : ("code " + std::to_string(code)).c_str());
        if (code == err::OK) {
            for (std::uint64_t i = 0; i < c.whole; ++i) {
                ReferenceHit h;
                ASSERT_TRUE(reference_lookup(refs, c.slot, reflists::call_for(i), h)) << reflists::call_for(i);
                EXPECT_EQ(h.name(), reflists::name_for(i));
            }
        } else {
            EXPECT_EQ(c.whole, 0u) << "refused a source with whole stations";
            EXPECT_FALSE(platform::vfs().exists(dir.file("E.IDX")));
        }
        reference_reset(refs);
    }
}

}  // namespace
}  // namespace tarnik::harness
