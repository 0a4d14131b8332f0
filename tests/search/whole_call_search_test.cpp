// Calls the record holds only in part (an ADIF import of FP/G4EAG, BW2/JA1QQV, 8J3OLYMPIC):
// the call search, the compound search's call criterion and the lists take the whole call the
// extension table keeps beside the log.
#include "search_test_support.h"

#include <vector>

#include "console/charset.h"
#include "db/extension_table.h"
#include "db/whole_calls.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "search/search_criteria.h"

namespace tarnik::testing {
namespace {

class WholeCallSearch : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        add_call("JA1ABC");             // 1
        fp = add_call("FP/G4EA");       // 2: FP/G4EAG
        bw2 = add_call("BW2/JA1");      // 3: BW2/JA1QQV
        olympic = add_call("8J3OLYM");  // 4: 8J3OLYMPIC
        ExtensionTable x;
        ASSERT_EQ(x.open(extension_path_of(log->qso.path)), err::OK);
        for (const auto& [n, call] :
             {std::pair{fp, "FP/G4EAG"}, std::pair{bw2, "BW2/JA1QQV"}, std::pair{olympic, "8J3OLYMPIC"}}) {
            ExtensionEntry e;
            e.call = call;
            ASSERT_EQ(x.put(extension_key(stored(n)), e), err::OK);
        }
        ASSERT_EQ(x.close(), err::OK);
    }
    QsoRecord stored(std::uint32_t n) const {
        std::uint8_t data[QSO_DATA_LENGTH];
        EXPECT_EQ(dbf_read(log->qso, n, data), err::OK);
        QsoRecord r;
        qso_unpack(data, r);
        return r;
    }
    std::uint32_t fp = 0, bw2 = 0, olympic = 0;
};

TEST_F(WholeCallSearch, TheCallSearchFindsAQsoByAPartOfItsWholeCall) {
    for (const auto& [typed, record] : {std::pair{"G4EAG", fp}, std::pair{"JA1QQV", bw2}}) {
        SCOPED_TRACE(typed);
        hc.terminal = platform::HeadlessTerminal{};
        text(typed);
        key(KEY_RETURN);
        run_until_waiting([] { search_by_call(test_run_context()); });
        EXPECT_EQ(shown_record(), record);
    }
    // What the records hold is still found by the index; a call worked by nobody is not.
    hc.terminal = platform::HeadlessTerminal{};
    text("8J3OLY");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_call(test_run_context()); });
    EXPECT_EQ(shown_record(), olympic);
    hc.terminal = platform::HeadlessTerminal{};
    text("G4EAX");
    key(KEY_RETURN);
    run_until_waiting([] { search_by_call(test_run_context()); });
    EXPECT_EQ(shown_text(19, 15, 28), u8" この局とは交信していません ");
}

TEST_F(WholeCallSearch, TheCompoundCallCriterionMatchesTheWholeCallAndItsParts) {
    WholeCalls calls;
    calls.load(log->qso.path);
    struct Case {
        const char* criterion;
        std::vector<std::uint32_t> matches;
    } cases[] = {
        {"JA1QQV", {bw2}},                        // a part after "/"
        {"FP/G4E", {fp}},                         // the record's own bytes
        {"G4E", {fp}},                            // a part, from its start
        {"JA1", {1, bw2}},                        // the record JA1ABC, the part JA1QQV
        {"8J3OLYM", {olympic}}, {"OLYMPIC", {}},  // not a part: the whole call does not begin with it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.criterion);
        SearchCriteria criteria;
        clear_criteria(criteria, "491231");
        criteria.form.set(form::CALLSIGN, c.criterion);
        PreparedCriteria p;
        ASSERT_TRUE(prepare_criteria(criteria, p));
        std::vector<std::uint32_t> found;
        for (std::uint32_t n = 1; n <= 4; ++n) {
            const QsoRecord r = stored(n);
            if (record_matches(p, r, calls.of(r))) found.push_back(n);
        }
        EXPECT_EQ(found, c.matches);
    }
    // Through the screen: the walk looks the whole call up.
    hc.push_idle();
    text("JA1QQV");
    key(KEY_F1);
    run_until_waiting([] { compound_search(test_run_context()); });
    EXPECT_EQ(shown_record(), bw2);
    EXPECT_EQ(shown_text(21, 64, 9), u8"     1 件");
}

TEST_F(WholeCallSearch, ListsShowTheWholeCallInTheColumnsOfTheCall) {
    LogListDefinition def;
    def.has_template = true;
    def.record_template = "!n!c|!c5|";
    def.keep_trailing_blanks = true;
    std::string out;
    LogListEngine engine(def, ListTarget{nullptr, {}, nullptr, [&](std::string_view b) { out += b; }}, 0);
    list_range(engine, log->qso, log->companion, 1, 4);
    EXPECT_NE(out.find("1     JA1ABC    |JA1AB|"), std::string::npos) << out;
    EXPECT_NE(out.find("2     FP/G4EAG  |FP/G>|"), std::string::npos) << out;
    EXPECT_NE(out.find("3     BW2/JA1QQV|BW2/>|"), std::string::npos) << out;
    EXPECT_NE(out.find("4     8J3OLYMPIC|8J3O>|"), std::string::npos) << out;
    EXPECT_EQ(engine.whole_calls, nullptr) << "the range's lookup is its own";

    // A call longer than the column ends in ">".
    const QsoRecord r = stored(olympic);
    const LogListRecord line{&r, nullptr, olympic, {}};
    EXPECT_EQ(log_list_record_line("!c|!C", line, "HB0/OK6DJ/P"), "HB0/OK6DJ>|" + full_width_text("HB0/OK6DJ>"));
    EXPECT_EQ(log_list_record_line("!c", line), "8J3OLYM   ") << "without the table, the record's call";
}

}  // namespace
}  // namespace tarnik::testing
