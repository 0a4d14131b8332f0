// WSJT-X's reports end to end: the program runs in tmux with TARNIK_WSJTX on a loopback port,
// and the test plays WSJT-X, sending datagrams built from the published layout while the
// operator is on the main menu, typing a QSO of their own on the entry screen, and searching.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/udp_listener.h"
#include "support/temp_dir.h"
#include "support/wsjtx_datagrams.h"
#include "tmux_session.h"

using namespace tarnik::testing;

namespace {

std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A loopback port no one listens on now.
int free_port() {
    tarnik::platform::UdpListener probe;
    std::string error;
    return probe.open("127.0.0.1:0", error) ? probe.port() : 0;
}

// The QSO table's record count as its header keeps it (committed at every update).
std::uint32_t header_count(const std::string& table) {
    const std::string b = read_file(table);
    if (b.size() < 8) return 0;
    return static_cast<std::uint8_t>(b[4]) | static_cast<std::uint8_t>(b[5]) << 8 |
           static_cast<std::uint8_t>(b[6]) << 16 | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[7])) << 24;
}

}  // namespace

TEST(WsjtxProgram, ReportedQsosAreLoggedBehindTheOperatorsForm) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    const int port = free_port();
    ASSERT_GT(port, 0);
    auto send = [port](const std::vector<std::uint8_t>& d) {
        ASSERT_EQ(tarnik::platform::send_datagram("127.0.0.1", port, d), 0);
    };
    const std::string table = t.file("home/TARNIK.DBS");
    ::setenv("TARNIK_WSJTX", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    TmuxSession tm(t, "-wsjtx");
    ::unsetenv("TARNIK_WSJTX");
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(tm.answer_fresh_start());
    ASSERT_TRUE(tm.wait_main_menu());

    // On the main menu a report is registered at once.
    WsjtxQso first;
    send(wsjtx_qso_logged(first));
    send(wsjtx_logged_adif(wsjtx_adif_fields(first)));  // WSJT-X reports each QSO twice
    ASSERT_TRUE(wait_until([&] { return header_count(table) == 1; }, 10000));
    ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 1件")); }, 10000)) << tm.screen()[14];

    tm.send("a");
    ASSERT_TRUE(tm.cursor_at(4, 8));
    EXPECT_TRUE(tm.row_has(18, "JA1ABC")) << tm.screen()[17];
    tm.send("JA2XYZ");  // the operator's own QSO, not yet left
    ASSERT_TRUE(tm.cursor_at(10, 8));

    WsjtxQso second;
    second.call = "W1AW";
    second.mode = "FT4";
    second.hz = 14080000;
    second.mi = 40;
    send(wsjtx_qso_logged(second));
    ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8"WSJT-X から登録: W1AW 14.08 FT4")); }, 10000))
        << tm.screen()[24];
    EXPECT_TRUE(tm.row_has(18, "W1AW")) << "the newest QSO heads the recent list";
    EXPECT_TRUE(tm.row_has(19, "JA1ABC"));
    EXPECT_TRUE(tm.row_has(15, s8(u8"レコード件数 2件")));
    EXPECT_TRUE(tm.row_has(8, "JA2XYZ")) << "the form stays as typed: " << tm.screen()[7];
    EXPECT_TRUE(tm.cursor_at(10, 8));

    // Malformed datagrams are dropped and counted, quietly.
    std::vector<std::uint8_t> cut = wsjtx_qso_logged(second);
    cut.resize(30);
    std::vector<std::uint8_t> wrong_magic = wsjtx_qso_logged(second);
    wrong_magic[0] = 0;
    WsjtxEncoder not_utf8;
    not_utf8.header(12).text(
        "<call:6>JA\xff"
        "ABC<eor>");
    for (const auto& d : {cut, wrong_magic, not_utf8.bytes}) send(d);
    ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8"WSJT-X から受け取れないデータ: 3 件")); }, 10000))
        << tm.screen()[24];
    ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8" 登録 ")) && tm.row_has(25, " RMKS"); }, 15000))
        << "the function-key guide comes back: " << tm.screen()[24];
    EXPECT_TRUE(tm.cursor_at(10, 8));

    // A burst of reports while the operator types: the keys are taken as they come.
    for (int i = 0; i < 40; ++i) {
        WsjtxQso q;
        q.call =
            "JR" + std::to_string(i % 10) + "A" + static_cast<char>('A' + i / 10) + static_cast<char>('A' + i % 10);
        q.h = 3;
        q.mi = i;
        send(wsjtx_qso_logged(q));
    }
    tm.send("Enter");
    ASSERT_TRUE(tm.cursor_at(12, 8));
    tm.send("F1");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(16, s8(u8"データを登録します")); }));
    tm.send("Enter");
    ASSERT_TRUE(tm.cursor_at(4, 8));
    ASSERT_TRUE(wait_until([&] { return header_count(table) == 43; }, 60000)) << header_count(table);
    ASSERT_TRUE(wait_until([&] { return tm.row_has(15, s8(u8"レコード件数 43件")); }, 10000)) << tm.screen()[14];

    // A window over the form (the earlier QSOs with a station): the report waits until it closes.
    tm.send("JA1ABC");
    ASSERT_TRUE(tm.cursor_at(10, 8));
    tm.send("Enter");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(14, s8(u8"局とのＱＳＯデータです")); })) << tm.screen()[13];
    WsjtxQso waiting;
    waiting.call = "K2ABC";
    waiting.h = 14;
    send(wsjtx_qso_logged(waiting));
    ::usleep(1500 * 1000);  // several idle moments of the window
    EXPECT_EQ(header_count(table), 43u) << "registered while the earlier-QSO window was open";
    tm.send("Escape");
    ASSERT_TRUE(wait_until([&] { return tm.row_has(25, s8(u8"WSJT-X から登録: K2ABC")); }, 10000)) << tm.screen()[24];
    EXPECT_EQ(header_count(table), 44u);
    EXPECT_TRUE(tm.row_has(8, "JA1ABC")) << "the operator's form: " << tm.screen()[7];
    tm.send("Tab");  // the operator drops that entry
    ASSERT_TRUE(tm.cursor_at(4, 8));
    tm.send("Escape");
    ASSERT_TRUE(tm.wait_main_menu());

    // A screen that holds the log: the report waits until it ends.
    tm.send("c");
    ASSERT_TRUE(wait_until([&] { return !tm.row_has(17, s8(u8"A･ データの入力")); }));
    WsjtxQso third;
    third.call = "K1ABC";
    third.h = 13;
    send(wsjtx_qso_logged(third));
    ::usleep(1500 * 1000);  // several idle moments of the screen
    EXPECT_EQ(header_count(table), 44u) << "registered while the search was open";
    tm.send("Escape");
    ASSERT_TRUE(tm.wait_main_menu());
    ASSERT_TRUE(wait_until([&] { return header_count(table) == 45; }, 10000)) << header_count(table);

    // A report that comes in as the operator quits is registered before the files close.
    tm.send("Escape");
    ASSERT_TRUE(tm.wait_row(20, s8(u8"終了しますか？  y/n")));
    WsjtxQso last;
    last.call = "K3ABC";
    last.h = 15;
    send(wsjtx_qso_logged(last));
    tm.send("y");
    ASSERT_TRUE(tm.wait_for_exit());
    EXPECT_EQ(tm.exit_line(), "EXIT=0\n");

    // The log holds each QSO once.
    const std::string tarnik = quoted(TARNIK_BINARY);
    ASSERT_EQ(run(tarnik + " -t " + quoted(table) + " " + quoted(t.file("log.txt")) + " </dev/null").exit_code, 0);
    const std::string text = read_file(t.file("log.txt"));
    EXPECT_EQ(lines_of(text).size(), 46u);
    for (const char* call : {"JA1ABC", "W1AW", "JA2XYZ", "K2ABC", "K1ABC", "K3ABC", "JR9ADJ"}) {
        const std::size_t at = text.find(call);
        EXPECT_NE(at, std::string::npos) << call;
        EXPECT_EQ(text.find(call, at + 1), std::string::npos) << call << " twice";
    }
}

TEST(WsjtxProgram, APortInUseIsSaidOnceAndTheRunGoesOn) {
    if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
    TempDir t;
    tarnik::platform::UdpListener other;  // another logger holds the port
    std::string error;
    ASSERT_TRUE(other.open("127.0.0.1:0", error)) << error;
    const std::string address = "127.0.0.1:" + std::to_string(other.port());
    ::setenv("TARNIK_WSJTX", address.c_str(), 1);
    TmuxSession tm(t, "-wsjtx-busy");
    ::unsetenv("TARNIK_WSJTX");
    ASSERT_TRUE(tm.started());
    ASSERT_TRUE(tm.answer_fresh_start());
    ASSERT_TRUE(tm.wait_main_menu());
    ASSERT_TRUE(wait_until([&] { return tm.row_has(25, "WSJT-X: " + address + s8(u8" で受信できません")); }, 10000))
        << tm.screen()[24];
    tm.send("a");
    ASSERT_TRUE(tm.cursor_at(4, 8));
    tm.send("Escape");
    ASSERT_TRUE(tm.wait_main_menu());
    EXPECT_FALSE(tm.screen_has(s8(u8"で受信できません"))) << "said once";
    ASSERT_TRUE(tm.quit_from_main_menu());
    EXPECT_EQ(tm.exit_line(), "EXIT=0\n");
}
