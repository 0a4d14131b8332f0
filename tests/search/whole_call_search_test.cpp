// Calls the record holds only in part (an ADIF import of FP/G4EAG, BW2/JA1QQV, 8J3OLYMPIC):
// the call search, the compound search's call criterion and the lists take the whole call the
// extension table keeps beside the log.
#include "search_test_support.h"

#include <string>
#include <vector>

#include "console/charset.h"
#include "db/extension_table.h"
#include "db/whole_calls.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "db/qso_text_line.h"
#include "search/output_file.h"
#include "search/search_criteria.h"
#include "support/file_text.h"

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
    // Letter L to the file named (12 characters over the default name), one search for each
    // criterion in turn, then ESC.
    void searches_to(const std::string& name12, std::initializer_list<const char*> criteria) {
        keys({KEY_RETURN, 'F', KEY_RETURN});
        text(name12);
        keys({KEY_RETURN, KEY_RETURN});
        for (const char* c : criteria) {
            hc.push_idle();  // the criteria form discards pending keys
            text(c);
            keys({KEY_F1, KEY_SPACE});
        }
        key(KEY_ESC);
        compound_output(test_run_context(), search);
    }
    // The record's K3 line with the call column given instead of the record's.
    std::string k3_with_call(std::uint32_t n, const std::string& call) const {
        const std::string line = qso_k3_line(stored(n), nullptr);
        return "\"" + call + line.substr(line.find("\",\"")) + "\r\n";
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

TEST_F(WholeCallSearch, TheK3AndDbaseOutputsGiveTheWholeCallInTheirCallColumn) {
    // K3: the call column's seven characters, ">" at the end when the whole call is longer.
    searches_to("LONGCALL.K3 ", {"8J3", "FP/", "JA1A"});
    const std::string k3 = read_whole_file(log->dir.file("LONGCALL.K3"));
    EXPECT_EQ(k3, k3_with_call(olympic, "8J3OLY>") + k3_with_call(fp, "FP/G4E>") + k3_with_call(1, "JA1ABC")) << k3;

    // dBASE: the call field keeps the width the settings give it.
    hc.terminal = platform::HeadlessTerminal{};
    search.export_widths = {5, 3, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    searches_to("LONGCALL.DBF", {"8J3", "FP/", "JA1A"});
    DbfTable t;
    ASSERT_EQ(dbf_open(log->dir.file("LONGCALL.DBF"), t, DbfAccess::ReadOnly), err::OK);
    ASSERT_EQ(t.record_count(), 3u);
    std::vector<std::string> records;
    for (std::uint32_t n = 1; n <= 3; ++n) {
        std::string rec(t.data_length(), ' ');
        EXPECT_EQ(dbf_read(t, n, rec.data()), err::OK);
        records.push_back(rec);
    }
    dbf_close(t);
    EXPECT_EQ(records, (std::vector<std::string>{"8J3O>   240506", "FP/G>   240506", "JA1AB   240506"}));
}

// The line the K3 and dBASE outputs are made of: the whole call stands for the call and its
// suffix, cut to the width asked for.
TEST_F(WholeCallSearch, TheOutputLineTakesTheWholeCallForTheCallAndItsSuffix) {
    QsoRecord r = stored(1);
    set_field(r.calls, "HB0/OK");
    r.ign = '6';
    set_field(r.potbl, "P");
    const CompanionEntry none;
    struct Case {
        const char* whole;
        std::size_t width;
        const char* columns;  // the call and suffix columns, 10 characters
    } cases[] = {
        {"HB0/OK6DJ/P", 7, "HB0/OK>   "},
        {"HB0/OK6DJ/P", 4, "HB0>      "},
        {"HB0/OK6DJ/P", 9, "HB0/OK>   "},
        {"", 7, "HB0/OK6P  "},  // nothing kept: the record as it stands
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + c.whole);
        const std::string line = output_text_line(r, none, c.whole, c.width);
        EXPECT_EQ(line.substr(0, 10), c.columns);
        EXPECT_EQ(line.substr(10), qso_text_line(r, &none).substr(10));
    }
}

}  // namespace
}  // namespace tarnik::testing
