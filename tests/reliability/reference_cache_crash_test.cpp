// The reference sets' conversions killed at each of their changes to the files: the V/W
// table with its two indexes and the E key cache are trusted at the next load only when they
// were finished, so every station is found with its own texts afterwards.
#include "harness_support.h"

#include "refdata/reference_data.h"
#include "support/headless_console.h"
#include "support/reference_lists.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

namespace tarnik::harness {
namespace {

constexpr std::uint64_t STATIONS = 60;

std::string put_source(const TempDir& dir, const std::string& name, const std::string& bytes, time_t mtime) {
    const std::string p = dir.file(name);
    EXPECT_TRUE(reflists::write_bytes(p, bytes));
    timeval tv[2] = {{mtime, 0}, {mtime, 0}};
    EXPECT_EQ(::utimes(p.c_str(), tv), 0);
    return p;
}

// The set loads and finds every station of the source with its name and code.
std::string load_and_look_up(int slot, const std::string& source) {
    testing::HeadlessConsole hc;
    ReferenceData refs;
    reference_reset(refs);
    if (const ErrorCode c = reference_load(refs, slot, source); c != err::OK) return "load: error " + std::to_string(c);
    std::string wrong;
    for (std::uint64_t i = 0; i < STATIONS && wrong.empty(); ++i) {
        ReferenceHit h;
        if (!reference_lookup(refs, slot, reflists::call_for(i), h)) wrong = reflists::call_for(i) + " not found";
        else if (h.name() != reflists::name_for(i) || h.code() != reflists::code_for(i))
            wrong = reflists::call_for(i) + " with the texts of another station";
    }
    reference_reset(refs);
    return wrong;
}

TEST(ReferenceCrash, AConversionKilledAtAnyChangeIsDoneAgainAtTheNextLoad) {
    // The files of the last conversion, of an earlier and shorter edition of the source, are
    // there when the new edition is converted.
    struct Case {
        const char* name;
        int slot;
        const char* file;
        std::string earlier, bytes;
    };
    const Case cases[] = {
        {"V table and indexes", REFERENCE_SLOT_V, "CLUB.TXT", reflists::text_source(STATIONS / 2),
         reflists::text_source(STATIONS)},
        {"E key cache", REFERENCE_SLOT_E, "LIST.DAT", reflists::plain_e_file(STATIONS / 2),
         reflists::plain_e_file(STATIONS)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ReferenceData refs;
        {
            const std::string earlier = put_source(dir, c.file, c.earlier, 1714996800);
            testing::HeadlessConsole hc;
            reference_reset(refs);
            ASSERT_EQ(reference_load(refs, c.slot, earlier), err::OK);
            reference_reset(refs);
        }
        const FolderImage last_conversion = folder_image(dir.path());
        const std::string src = put_source(dir, c.file, c.bytes, 1714996800 + 3600);
        auto load = [&]() -> int {
            testing::HeadlessConsole hc;
            reference_reset(refs);
            return reference_load(refs, c.slot, src) == err::OK ? 0 : 5;
        };
        auto put_back = [&] {
            put_folder_image(dir.path(), last_conversion);
            put_source(dir, c.file, c.bytes, 1714996800 + 3600);
        };
        const KilledRun whole = run_killed_at(0, load);
        ASSERT_EQ(whole.exit_code, 0);
        ASSERT_GT(whole.changes, 0u);
        ASSERT_EQ(load_and_look_up(c.slot, src), "");
        unsigned kills = 0;
        for (unsigned k = 1; k <= whole.changes; ++k) {
            put_back();
            ASSERT_TRUE(run_killed_at(k, load).killed) << "change " << k;
            ++kills;
            const std::string wrong = load_and_look_up(c.slot, src);
            ASSERT_EQ(wrong, "") << "killed at change " << k << " of " << whole.changes;
        }
        std::printf("[ crash    ] %s: killed at each of its %u changes, every next load right\n", c.name, kills);
    }
}

}  // namespace
}  // namespace tarnik::harness
