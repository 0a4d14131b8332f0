// Calls the record holds only in part (an ADIF import of 8J3OLYMPIC, FP/G4EAG): the print
// list's sort, the labels and the cards of menu Q take the whole call the extension table
// keeps beside the log.
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "db/extension_table.h"
#include "db/whole_calls.h"
#include "qsl/label_pair.h"
#include "qsl/print_list.h"
#include "qsl/qsl_run.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;

Qso at(const char* call, int hh, const char* potbl = "   ") {
    Qso q;
    q.call = call;
    q.hh = hh;
    q.potbl = potbl;
    return q;
}

// Records 2 and 3 hold a part of their call; 4 and 5 are QSOs with the same seven characters
// as a call of their own.
class WholeCallQsl : public ::testing::Test {
protected:
    void SetUp() override {
        console_run_state().zero_slash = false;
        ExtensionTable x;
        ASSERT_EQ(x.open(extension_path_of(log.qso.path)), err::OK);
        for (const auto& [n, call] : {std::pair{2u, "8J3OLYMPIC"}, std::pair{3u, "FP/G4EAG"}}) {
            ExtensionEntry e;
            e.call = call;
            ASSERT_EQ(x.put(extension_key(log.read(n)), e), err::OK);
        }
        ASSERT_EQ(x.close(), err::OK);
        whole.load(log.qso.path);
    }
    void TearDown() override { console_run_state().zero_slash = true; }
    static std::vector<PrintListEntry> list_of(std::initializer_list<std::uint32_t> records) {
        std::vector<PrintListEntry> l;
        for (auto n : records) l.push_back(PrintListEntry{0, {}, n, {}});
        l.push_back(PrintListEntry{});
        return l;
    }
    std::string text(const std::string& t) const { return printer_text_bytes(PRINTER_ESCP, 1, t); }

    testing::HeadlessConsole hc;
    SmallLog log{{at("JA1ABC ", 10), at("8J3OLYM", 11), at("FP/G4EA", 12), at("8J3OLYM", 13), at("FP/G4EA", 14)}};
    WholeCalls whole;
    BandTextTable bands;
    MemoryPrinterPort port;
    Printer printer{port, PRINTER_ESCP};
};

TEST_F(WholeCallQsl, TheSortByCallPutsALongCallWhereItsWholeCallSorts) {
    const auto order = [this](PrintOrder o, const WholeCalls* calls) {
        std::vector<PrintListEntry> list;
        EXPECT_TRUE(build_print_list(log.qso, 1, 99, o, "", list, calls));
        std::vector<std::uint32_t> records;
        for (const auto& e : list) records.push_back(e.record);
        return records;
    };
    // JA1 (area 1), the 8 prefixes, then FP/ (no area digit): 8J3OLYM before 8J3OLYMPIC,
    // FP/G4EA before FP/G4EAG.
    EXPECT_EQ(order(PrintOrder::Sorted, &whole), (std::vector<std::uint32_t>{1, 4, 2, 5, 3}));
    EXPECT_EQ(order(PrintOrder::Descending, &whole), (std::vector<std::uint32_t>{3, 5, 2, 4, 1}));
    // Without the whole calls (or with none kept) the equal keys stay in record order.
    const WholeCalls none;
    EXPECT_EQ(order(PrintOrder::Sorted, nullptr), (std::vector<std::uint32_t>{1, 2, 4, 3, 5}));
    EXPECT_EQ(order(PrintOrder::Sorted, &none), (std::vector<std::uint32_t>{1, 2, 4, 3, 5}));
    // The group and key come from the whole call's first seven characters.
    const PrintListEntry e = print_list_key(log.read(2), 2, "", "8J3OLYMPIC");
    EXPECT_EQ(e.group, 140);
    EXPECT_EQ(std::string(e.key.data(), 7), "8J3OLYM");
    EXPECT_EQ(e.rest, "PIC");
}

TEST_F(WholeCallQsl, ALabelGivesTheWholeCallInItsSixCharactersAndNoSuffix) {
    struct Case {
        const char* call;
        const char* potbl;
        const char* whole;
        const char* want_call;
        const char* want_potbl;
    } cases[] = {
        {"8J3OLYM", "   ", "8J3OLYMPIC", "8J3OL>", "   "},
        {"FP/G4EA", "   ", "FP/G4EAG", "FP/G4>", "   "},
        {"HB0/OK6", "P  ", "HB0/OK6DJ/P", "HB0/O>", "   "},  // the whole call holds its suffix
        {"JA1ABC ", "1  ", "", "JA1ABC", "1  "},             // nothing kept: the record's call
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const LabelQso l = label_of(record_of(at(c.call, 10, c.potbl)), 1, bands.entry[2], c.whole);
        EXPECT_EQ(l.call, c.want_call);
        EXPECT_EQ(l.potbl, c.want_potbl);
    }
    // Through a run: each label of the pairs gets the call of its QSO.
    QslRunInput in{log.qso, log.companion, printer, bands, QSL_ONLY_NEW, &whole};
    EXPECT_EQ(print_label_pairs(in, list_of({1, 2, 3, 4}), 4).printed, (std::vector<std::uint32_t>{1, 2, 3, 4}));
    for (const char* call : {"JA1ABC", "8J3OL>", "FP/G4>", "8J3OLY"})
        EXPECT_NE(port.data.find(text(full_width_call(call))), std::string::npos) << call;
    EXPECT_EQ(port.data.find(text(full_width_call("FP/G4E"))), std::string::npos);
}

TEST_F(WholeCallQsl, ACardsCallsGiveTheWholeCallInTheirWidths) {
    QslTemplate def;
    DefinitionProblem problem;
    ASSERT_TRUE(parse_qsl_definition("**!C|!A|!c^R", def, problem));
    QslRunInput in{log.qso, log.companion, printer, bands, QSL_ONLY_NEW, &whole};
    ASSERT_EQ(print_definition_cards(in, QslCardInput{def, nullptr, nullptr, {}}, list_of({1, 2, 3}), 3).printed.size(),
              3u);
    for (const auto& [six, ten] :
         {std::pair{"JA1ABC", "JA1ABC    "}, std::pair{"8J3OL>", "8J3OLYMPIC"}, std::pair{"FP/G4>", "FP/G4EAG  "}}) {
        SCOPED_TRACE(ten);
        EXPECT_NE(port.data.find(text(full_width_call(six) + "|" + full_width_call(ten) + "|" + ten)),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace tarnik
