/*
 * Checks how reference lists loaded into the run's state reach the entry screen's call sign lookup
 * and the function key browsers. The fixture writes small source files into a temporary home,
 * loads them through the state's own load_reference and asks through the hook in entry_state().
 * connect_reference_data has to run before a load or a lookup.
 */
#include <gtest/gtest.h>

#include "app/exit_path.h"
#include "app/refdata_dispatch.h"
#include "app/run_context.h"
#include "console/key_codes.h"
#include "entry/entry_state.h"
#include "refdata/reference_data.h"
#include "support/headless_console.h"
#include "support/reference_lists.h"
#include "startup_test_support.h"

namespace tarnik::testing {
namespace {

using reflists::padded;

std::string line(const std::string& call, const std::string& name, const std::string& code, const std::string& qth,
                 const std::string& remark) {
    // Columns are fixed by padding: call 6, name 12, code 6, QTH 28. The remark comes last and
    // goes unpadded, yet the lookup returns it filled out to 54.
    return "'" + padded(call, 6) + padded(name, 12) + padded(code, 6) + padded(qth, 28) + remark + "\r\n";
}

struct RefdataRun : ::testing::Test {
    HeadlessConsole hc;
    StartUpHome home;
    ~RefdataRun() override {
        // The hook sits in entry_state(), outside the fixture, so it would stay set for the next
        // test unless cleared here. This body runs before home is destroyed, so the state is still
        // valid.
        reference_reset(home.state.reference_data);
        entry_state().hooks.reference_lookup = nullptr;
    }
    // What the entry screen hears for a call sign, asked as it asks: with the run's context.
    std::vector<EntryReferenceHit> look_up(std::string_view call6) {
        return entry_state().hooks.reference_lookup(run_context(home.state), call6);
    }
    ErrorCode load(char set, const std::string& name, const std::string& bytes) {
        reflists::write_bytes(home.file(name), bytes);
        return home.state.load_reference(home.state, set, ReferenceRequest{true, home.file(name), false});
    }
};

TEST_F(RefdataRun, TheEntryScreenHearsTheSetsInTheOrderVWE) {
    connect_reference_data(home.state);
    // W is loaded before V on purpose: the hits below must come back as V, W, E, which load order
    // alone would not give.
    ASSERT_EQ(load('W', "W.TXT", "2W CLUB\r\n" + line("JA1ABC", "W-NAME", "1002", "W-QTH", "W-REMARK")), err::OK);
    ASSERT_EQ(load('V', "V.TXT", "1V CLUB\r\n" + line("JA1ABC", "V-NAME", "1001", "V-QTH", "V-REMARK")), err::OK);
    // The E source has its own layout: a 25-character heading, bare line feeds and no QTH column.
    std::string e = padded("3E LIST", 25) + "\n" + "JA1ABC" + padded("E-NAME", 12) + padded("1003", 6) + " \n";
    ASSERT_EQ(load('E', "E.DAT", e), err::OK);
    EXPECT_EQ(home.state.ems_pages, 1);

    const auto hits = look_up("JA1ABC");
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].name, padded("V-NAME", 12));
    EXPECT_EQ(hits[0].tag_attr, 1 * 32 + 5);
    EXPECT_EQ(hits[1].name, padded("W-NAME", 12));
    EXPECT_EQ(hits[1].remark, padded("W-REMARK", 54));
    EXPECT_EQ(hits[2].name, padded("E-NAME", 12));
    EXPECT_EQ(hits[2].code, "1003  ");
    // Differs from the loaded call in the last letter only, so a near match must not count.
    EXPECT_TRUE(look_up("JA1ABD").empty());

    // The sets refuse to write over the run's data files: a source named like the master.
    const std::string master_like = home.state.paths.master.substr(0, home.state.paths.master.size() - 4) + ".ID0";
    home.state.paths.index[0] = master_like;
    EXPECT_EQ(home.state.load_reference(
                  home.state, 'V',
                  ReferenceRequest{true, home.state.paths.master.substr(0, home.state.paths.master.size() - 4) + ".TXT",
                                   false}),
              err::CANNOT_OPEN);

    release_reference_data(home.state);
    EXPECT_EQ(home.state.ems_pages, 0);
    // The hook must still be callable after the release and simply find nothing.
    EXPECT_TRUE(look_up("JA1ABC").empty());
}

TEST_F(RefdataRun, FunctionKeysSixAndSevenBrowseOnlyLoadedSets) {
    connect_reference_data(home.state);
    DispatchTable t;
    add_reference_browsers(t);
    t[KEY_F6](home.state);  // W not loaded: nothing happens, no key is read
    ASSERT_EQ(load('W', "W.TXT", reflists::text_source(3)), err::OK);
    // Queued before the call, because the browser reads its keys inside it and ESC is what ends
    // it.
    hc.type_keys({KEY_ESC});
    t[KEY_F6](home.state);
    EXPECT_TRUE(home.state.reference_data.sets[REFERENCE_SLOT_W].loaded());
}

}  // namespace
}  // namespace tarnik::testing
