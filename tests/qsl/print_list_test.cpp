#include <gtest/gtest.h>

#include "qsl/print_list.h"
#include "qsl_test_support.h"
#include "support/synthetic_log.h"

namespace tarnik {
namespace {

using namespace qsltest;

Qso call(const char* c, bool utc = false) {
    Qso q;
    q.call = c;
    q.utc = utc;
    return q;
}

TEST(PrintList, SortedOrderGroupsByCallArea) {
    // In record order: the sorted list must come out as the second column says.
    SmallLog log({call("JA2BBB "), call("W1AW   ", true), call("JA0AAA "), call("8J1RL  "), call("7K1XYZ "),
                  call("7J1ABC "), call("JA1ZZ  "), call("JA9AAA "), call("JA1ABC "), call("K1ABC  ", true)});
    const std::string area1 = "7K1 7L1 7M1 7N1";
    std::vector<PrintListEntry> list;
    ASSERT_TRUE(build_print_list(log.qso, 1, 99, PrintOrder::Sorted, area1, list));
    std::vector<std::uint32_t> order;
    for (const auto& e : list) order.push_back(e.record);
    // JA1 (the two-letter suffix aligned right, "JA1 ZZ", before "JA1ABC"), JA2, JA9, JA0 (10),
    // 7J (100), the area-1 prefix 7K1 (1 + 110), 8J (140), then the UTC QSOs (K1 before W1).
    EXPECT_EQ(order, (std::vector<std::uint32_t>{7, 9, 1, 8, 3, 6, 5, 4, 10, 2}));
    EXPECT_EQ(print_list_key(log.read(7), 7, area1).key[5], 'Z');
    ASSERT_TRUE(build_print_list(log.qso, 1, 99, PrintOrder::Descending, area1, list));
    std::vector<std::uint32_t> reversed;
    for (const auto& e : list) reversed.push_back(e.record);
    EXPECT_EQ(reversed, (std::vector<std::uint32_t>(order.rbegin(), order.rend())));
    EXPECT_EQ(print_list_key(log.read(2), 2, area1).group, 200);
}

TEST(PrintList, MoreThan5400RecordsAreRefused) {
    TempDir dir;
    ASSERT_EQ(synthetic::write_log(dir.path(), 5401, 3), 0);
    DbfTable t;
    ASSERT_EQ(dbf_open(dir.file("TARNIK.DBS"), t), 0);
    std::vector<PrintListEntry> list;
    EXPECT_FALSE(build_print_list(t, 1, 5401, PrintOrder::Number, "", list));
    EXPECT_TRUE(build_print_list(t, 1, 5400, PrintOrder::Number, "", list));
    EXPECT_EQ(list.size(), 5400u);
    EXPECT_TRUE(build_print_list(t, 2, 99999, PrintOrder::Number, "", list));  // the end is the count
    EXPECT_EQ(list.back().record, 5401u);
    dbf_close(t);
}

}  // namespace
}  // namespace tarnik
