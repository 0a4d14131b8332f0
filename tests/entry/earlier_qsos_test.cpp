#include <gtest/gtest.h>

#include "console/console_state.h"

#include <memory>
#include <string>
#include <vector>

#include "console/charset.h"
#include "console/key_codes.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "db/ndx_file.h"
#include "entry/earlier_qsos.h"
#include "entry/entry_screen.h"
#include "test_log_files.h"
#include "entry/entry_state.h"
#include "entry/registration.h"
#include "entry_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using testing::as_u8;
using testing::cells_to_utf8;
using testing::EntryLog;

// One QSO of the fixture log, stored through registration.
struct Qso {
    const char* call = "JA1ABC";
    const char* date = "240101";
    const char* name = "";
    const char* qth = "";
    char route = ' ';
    char rcv = ' ';
    const char* code = "";
    const char* suffix = "";
    const char* remarks1 = "";
    const char* remarks2 = "";
};

class EarlierQsosTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_entry_state();
        testing::reset_test_settings();
        field_byte(tarnik::testing::test_settings().main, settings_field::QSO_WRITE_TIMING) =
            '*';  // no commit after every QSO of the fixture
        log = std::make_unique<EntryLog>();
        hc.console.idle_hook = [this] { shots.push_back(hc.screen()); };
    }
    void TearDown() override {
        log.reset();
        testing::reset_test_settings();
    }

    void add(const Qso& q) {
        EntryForm f;
        f.set(form::CALLSIGN, q.call);
        f.set(form::IGN, q.suffix);
        f.set(form::DATE, q.date);
        f.set(form::TIME, "1200J");
        f.set(form::HIS, "59 ");
        f.set(form::MY, "57 ");
        f.set(form::FREQ, "7");
        f.set(form::MODE, "SSB");
        f.set(form::CODE, q.code);
        f.set(form::NAME, q.name);
        f.set(form::QTH, q.qth);
        f.set(form::QSL, std::string(1, q.route));
        f.set(form::RCV, std::string(1, q.rcv));
        f.set(form::REMARKS1, q.remarks1);
        f.set(form::REMARKS2, q.remarks2);
        const EntryForm saved = entry_state().form;
        entry_state().form = f;
        register_qso(tarnik::testing::test_run_context());
        entry_state().form = saved;
    }
    void add_many(int n, const char* call = "JA1ABC") {
        for (int i = 1; i <= n; ++i) {
            const std::string name = "OP" + std::to_string(i);
            add({.call = call, .name = name.c_str(), .qth = "QTH"});
        }
    }

    // The window over the QSOs of the call sign, as the call-sign step opens it.
    FieldLetter open_for(const char* call) {
        entry_state().form.set(form::CALLSIGN, call);
        const std::uint32_t n = ndx_seek(log->calls, std::string(call).substr(0, 6), 6);
        EXPECT_NE(n, 0u);
        return show_earlier_qsos(tarnik::testing::test_run_context(), n);
    }
    // A key typed while the window waits; the screen of that moment goes to shots.
    void key(KeyCode k) {
        hc.push_idle();
        hc.push_key(k);
    }
    // The looks for a pending key while a long list scrolls, each finding none.
    void quiet_polls(int n) {
        for (int i = 0; i < n; ++i) hc.push_idle();
    }
    std::u8string shot(std::size_t i, int row, int col, int len) const {
        return as_u8(cells_to_utf8(shots.at(i), row, col, len));
    }
    std::uint8_t shot_attr(std::size_t i, int row, int col) const { return shots.at(i).at(row, col).attr; }
    EntryForm& form() { return entry_state().form; }
    std::string text(EntryFieldSpan f) { return std::string(form().text(f)); }

    testing::HeadlessConsole hc;
    std::unique_ptr<EntryLog> log;
    std::vector<platform::ScreenCells> shots;
};

TEST_F(EarlierQsosTest, OneEarlierQsoShowsFrameLineAndSummary) {
    add({.call = "JA1ABC", .date = "240102", .name = "TARO", .qth = "札幌市", .code = "0101"});
    put_text(1, position_word(20), "UNDER THE WINDOW");
    key(KEY_ESC);

    EXPECT_EQ(open_for("JA1ABC"), LETTER_IGN);
    ASSERT_EQ(shots.size(), 1u);

    // The frame: the call in full-width letters, the column heads, the guide on the bottom line.
    EXPECT_EQ(shot(0, 14, 23, 34), u8"ＪＡ１ＡＢＣ局とのＱＳＯデータです");
    EXPECT_EQ(shot_attr(0, 14, 23), 0xE5);
    EXPECT_EQ(shot_attr(0, 14, 35), 0xE5);
    // (the ruled line ┃ has no Unicode form in the screen text: "?")
    EXPECT_EQ(shot(0, 15, 2, 78), u8"No  Ｐ ?ＤＡＴＥ? TIME ?FREQ?MODE? ＮＡＭＥ ?  Ｑ    Ｔ    Ｈ  ?QSL S R");
    EXPECT_EQ(shots[0].at(15, 9).code, sjis_to_jis_any(0x86A5));
    EXPECT_EQ(shot_attr(0, 15, 2), 0xC5);
    EXPECT_EQ(shot(0, 24, 21, 40), u8"[↑]・[↓]で前後  [ﾘﾀｰﾝ]でデータ取り込み");
    EXPECT_EQ(shot(0, 4, 1, 17), u8" No              ");

    // The one line, highlighted.
    const std::u8string b2 = u8"  ";
    EXPECT_EQ(shot(0, 16, 2, 78), u8"1        " + (u8"24-01-02" + b2) + (u8"12:00J" + b2) + (u8"7    " + b2) +
                                      (u8"SSB" + b2) + u8"TARO        " + u8"札幌市" +
                                      std::u8string(14 + 1 + 6, u8' '));
    EXPECT_EQ(shot_attr(0, 16, 2), 0xA5);
    EXPECT_EQ(shot(0, 20, 1, 16), u8"│               ");  // the list area was cleared

    // Afterwards rows 4-24 are back and the summary stands on rows 2-4.
    EXPECT_EQ(hc.text_at(20, 1, 16), u8"UNDER THE WINDOW");
    EXPECT_EQ(hc.text_at(2, 1, 79), (u8"24-01-02" + b2) + (u8"12:00J" + b2) + (u8"7   " + b2) + (u8"SSB" + b2) +
                                        (u8"TARO        " + b2) + (u8"0101  " + b2) + u8"札幌市" +
                                        std::u8string(22, u8' '));
    EXPECT_EQ(hc.attr_at(2, 1), 0xC1);
    EXPECT_EQ(hc.text_at(3, 2, 20), u8"２回目のＱＳＯです．");
    EXPECT_EQ(hc.text_at(4, 2, 12), u8"ＱＳＬ未受領");
    EXPECT_TRUE(entry_state().current_flags().earlier_shown);
    EXPECT_TRUE(form().is_blank(form::NAME)) << "ESC takes nothing over";
}

TEST_F(EarlierQsosTest, SummaryCountsCardsOrNotesNoQsl) {
    add({.call = "JA1AAA", .route = 'N'});
    add({.call = "JA1AAA", .route = 'N'});
    add({.call = "JA2BBB", .rcv = '*'});
    add({.call = "JA2BBB", .route = 'N', .rcv = 'J'});
    add({.call = "JA2BBB"});
    struct Case {
        const char* call;
        const char8_t* row3;
        const char8_t* row4;
    } cases[] = {
        {"JA1AAA", u8"３回目のＱＳＯです．", u8"前回 NO QSL  "},
        {"JA2BBB", u8"４回目のＱＳＯです．", u8"<QSL受領 2枚>"},
    };
    for (const Case& c : cases) {
        clear_rows(1, 24);
        entry_state().current_flags().earlier_shown = false;
        key(KEY_ESC);
        open_for(c.call);
        EXPECT_EQ(hc.text_at(3, 2, 20), c.row3) << c.call;
        EXPECT_EQ(hc.text_at(4, 2, 13), c.row4) << c.call;
    }
}

TEST_F(EarlierQsosTest, ZeroInTheQsoNumberIsAlwaysTheFullWidthZero) {
    console_run_state().zero_slash = true;
    add_many(9, "JA0ABC");
    quiet_polls(1);
    key(KEY_ESC);
    open_for("JA0ABC");
    EXPECT_EQ(hc.text_at(3, 2, 22), u8"１０回目のＱＳＯです．");
    EXPECT_EQ(shot(0, 14, 23, 12), u8"ＪＡφＡＢＣ") << "the call sign slashes its zero";
}

TEST_F(EarlierQsosTest, SixHundredQsosListTheNewest512NumberedFrom89) {
    add_many(600);
    quiet_polls(512 - 8);  // one look for a key before each line scrolls in
    key(KEY_ARROW_DOWN);   // at the newest: a click only
    for (int i = 0; i < 511; ++i) hc.push_key(KEY_ARROW_UP);
    key(KEY_ARROW_UP);  // at the oldest kept: a click only
    key(KEY_ESC);

    EXPECT_EQ(open_for("JA1ABC"), LETTER_IGN);
    ASSERT_EQ(shots.size(), 3u);
    EXPECT_EQ(shot(0, 23, 2, 4), u8"600 ");
    EXPECT_EQ(shot(0, 16, 2, 4), u8"593 ");
    EXPECT_EQ(shot_attr(0, 23, 2), 0xA5);
    EXPECT_EQ(shot(0, 23, 41, 12), u8"OP600       ");
    // After 511 steps back the first line kept is the 89th QSO; one more ↑ stays there.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(shot(i, 16, 2, 4), u8"89  ");
        EXPECT_EQ(shot_attr(i, 16, 2), 0xA5);
        EXPECT_EQ(shot(i, 17, 2, 4), u8"90  ");
        EXPECT_EQ(shot(i, 16, 41, 12), u8"OP89        ");
        EXPECT_EQ(shot(i, 4, 6, 6), u8"89    ") << "the QSO shown in the form is record 89";
    }
    EXPECT_EQ(hc.text_at(3, 2, 24), u8"６０１回目のＱＳＯです．");
}

TEST_F(EarlierQsosTest, SummaryCountsTheCardsOfQsosTooOldForTheList) {
    for (int i = 0; i < 3; ++i) add({.call = "JA1ABC", .rcv = 'J'});
    add_many(EARLIER_QSO_MAX);  // the three with cards fall out of the list
    quiet_polls(EARLIER_QSO_MAX - 8);
    key(KEY_ESC);
    open_for("JA1ABC");
    EXPECT_EQ(hc.text_at(4, 2, 13), u8"<QSL受領 3枚>");
}

TEST_F(EarlierQsosTest, KeyWhileTheListScrollsEndsTheWindowWithoutSummary) {
    add_many(12);
    quiet_polls(1);       // line 9 scrolls in
    hc.push_key(KEY_F8);  // found before line 10
    EXPECT_EQ(open_for("JA1ABC"), LETTER_NAME);
    EXPECT_TRUE(shots.empty()) << "no cursor loop";
    // What the screen showed when the key was found: lines 2-9; the QTH of the QSOs before the
    // newest eight is not read.
    const platform::ScreenCells& seen = hc.terminal.shown();
    EXPECT_EQ(as_u8(cells_to_utf8(seen, 16, 2, 4)), u8"2   ");
    EXPECT_EQ(as_u8(cells_to_utf8(seen, 16, 53, 20)), u8"-- 省 略 --         ");
    EXPECT_EQ(as_u8(cells_to_utf8(seen, 23, 2, 4)), u8"9   ");
    EXPECT_EQ(as_u8(cells_to_utf8(seen, 23, 53, 20)), u8"QTH                 ");
    EXPECT_EQ(as_u8(cells_to_utf8(seen, 24, 21, 10)), u8"──────────") << "no guide yet";
    EXPECT_EQ(hc.text_at(3, 2, 10), u8"          ");
    EXPECT_FALSE(entry_state().current_flags().earlier_shown);

    // So the next look-up of the same call lists in full mode again.
    quiet_polls(4);
    key(KEY_ESC);
    open_for("JA1ABC");
    EXPECT_EQ(hc.text_at(3, 2, 22), u8"１３回目のＱＳＯです．");
    EXPECT_TRUE(entry_state().current_flags().earlier_shown);
}

TEST_F(EarlierQsosTest, CursorShowsEachQsoInTheFormAndClicksAtTheEnds) {
    add({.date = "240101", .name = "ICHIRO", .qth = "QTH-1"});
    add({.date = "240102", .name = "JIRO", .qth = "QTH-2", .suffix = "2"});
    add({.date = "240103", .name = "SABURO", .qth = "QTH-3"});
    key(KEY_ARROW_DOWN);  // 0: at the last line, nothing moves
    key(KEY_ARROW_UP);    // 1
    key(KEY_ARROW_UP);    // 2
    key(KEY_ARROW_UP);    // 3: at the first line
    key(KEY_ESC);         // 4
    open_for("JA1ABC");
    ASSERT_EQ(shots.size(), 5u);

    EXPECT_EQ(shot_attr(0, 18, 2), 0xA5);
    EXPECT_EQ(shot_attr(1, 18, 2), 0xA5);
    EXPECT_EQ(shot(1, 4, 6, 6), u8"      ") << "a click changes nothing";

    // On the second line: its record in the form, the line highlighted with its suffix.
    EXPECT_EQ(shot_attr(2, 17, 2), 0xA5);
    EXPECT_EQ(shot_attr(2, 18, 2), 0x85);
    EXPECT_EQ(shot(2, 17, 2, 9), u8"2   /2   ");
    EXPECT_EQ(shot(2, 4, 6, 6), u8"2     ");
    EXPECT_EQ(shot(2, 8, 4, 7), u8"JA1ABC ");
    EXPECT_EQ(shot(2, 8, 12, 3), u8"2  ");
    EXPECT_EQ(shot(2, 8, 17, 8), u8"24-01-02");
    EXPECT_EQ(shot(2, 8, 36, 3), u8"59 ");
    EXPECT_EQ(shot(2, 8, 42, 3), u8"57 ");
    EXPECT_EQ(shot(2, 10, 17, 12), u8"JIRO        ");
    EXPECT_EQ(shot(2, 10, 43, 5), u8"QTH-2");

    for (std::size_t i : {3u, 4u}) {
        EXPECT_EQ(shot_attr(i, 16, 2), 0xA5);
        EXPECT_EQ(shot(i, 10, 17, 12), u8"ICHIRO      ");
    }
}

TEST_F(EarlierQsosTest, ReturnOnTheThirdLineTakesItsStationOver) {
    add({.name = "ICHIRO", .qth = "QTH-1", .code = "0101"});
    add({.name = "JIRO", .qth = "QTH-2", .code = "0102"});
    add({.name = "SABURO",
         .qth = "札幌市中央区",
         .route = 'N',
         .rcv = '*',
         .code = "010101",
         .remarks1 = "RIG 100W",
         .remarks2 = "ANT DP"});
    add({.name = "SHIRO", .qth = "QTH-4", .code = "0104"});
    field_byte(tarnik::testing::test_settings().main, settings_field::QSL_INITIAL) = 'J';
    EntryForm& f = form();
    f.set(form::DATE, "240506");
    f.set(form::TIME, "1200J");
    f.set(form::HIS, "599");
    f.set(form::MY, "579");
    f.set(form::FREQ, "14.025");
    f.set(form::MODE, "CW");
    key(KEY_ARROW_UP);
    key(KEY_RETURN);

    EXPECT_EQ(open_for("JA1ABC"), LETTER_IGN);
    EXPECT_EQ(text(form::NAME), "SABURO      ");
    EXPECT_EQ(testing::sjis_to_utf8(text(form::QTH)), reinterpret_cast<const char*>(u8"札幌市中央区                "));
    EXPECT_EQ(text(form::CODE), "010101");
    EXPECT_EQ(text(form::REMARKS1).substr(0, 8), "RIG 100W");
    EXPECT_EQ(text(form::REMARKS2).substr(0, 6), "ANT DP");
    EXPECT_EQ(text(form::CALLSIGN), "JA1ABC ");
    // Today's QSO keeps its own date, time, reports, band and mode.
    EXPECT_EQ(text(form::DATE), "240506");
    EXPECT_EQ(text(form::TIME), "1200J");
    EXPECT_EQ(text(form::HIS), "599");
    EXPECT_EQ(text(form::MY), "579");
    EXPECT_EQ(text(form::FREQ), "14.025 ");
    EXPECT_EQ(text(form::MODE), "CW ");
    EXPECT_EQ(text(form::QSL), "J");
    EXPECT_EQ(text(form::SEND), " ");
    EXPECT_EQ(text(form::RCV), " ");
    // The summary is of the newest QSO, not of the one taken over.
    EXPECT_EQ(hc.text_at(2, 30, 12), u8"SHIRO       ");
    EXPECT_EQ(hc.text_at(3, 2, 20), u8"５回目のＱＳＯです．");
    EXPECT_EQ(hc.text_at(4, 2, 13), u8"<QSL受領 1枚>");
}

TEST_F(EarlierQsosTest, ShortModeListsTheLastEightAndTakesNothingOver) {
    add_many(10);
    entry_state().current_flags().earlier_shown = true;
    put_text(2, position_word(3), "ROW THREE");
    key(KEY_RETURN);
    EXPECT_EQ(open_for("JA1ABC"), LETTER_IGN);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shot(0, 16, 2, 4), u8"3   ");
    EXPECT_EQ(shot(0, 16, 53, 3), u8"QTH") << "every listed QSO has its texts";
    EXPECT_EQ(shot(0, 23, 2, 4), u8"10  ");
    EXPECT_EQ(shot_attr(0, 23, 2), 0xA5);
    EXPECT_EQ(shot(0, 24, 21, 10), u8"──────────") << "no guide";
    EXPECT_TRUE(form().is_blank(form::NAME));
    EXPECT_EQ(hc.text_at(3, 2, 9), u8"ROW THREE") << "no summary";
}

TEST_F(EarlierQsosTest, EndingKeyGivesTheNextField) {
    add({});
    struct Case {
        KeyCode key;
        FieldLetter next;
    } cases[] = {
        {KEY_ESC, LETTER_IGN}, {KEY_F1, LETTER_CONFIRM}, {KEY_F2, LETTER_CALLSIGN},
        {KEY_F9, LETTER_QTH},  {KEY_TAB, LETTER_IGN},    {'X', LETTER_IGN},
    };
    for (const Case& c : cases) {
        entry_state().current_flags().earlier_shown = true;
        key(c.key);
        EXPECT_EQ(open_for("JA1ABC"), c.next) << c.key;
    }
}

TEST_F(EarlierQsosTest, SevenCharacterCallMovesTheTitle) {
    add({.call = "JA1ABCD"});
    key(KEY_ESC);
    open_for("JA1ABCD");
    EXPECT_EQ(shot(0, 14, 23, 36), u8"ＪＡ１ＡＢＣＤ局とのＱＳＯデータです");
}

TEST_F(EarlierQsosTest, EntryScreenShowsTheWindowAfterTheCallSignAndStoresWhatWasTakenOver) {
    add({.name = "TARO", .qth = "QTH-1", .code = "0101"});
    install_earlier_qso_hooks();
    testing::KeyPerField editors;
    entry_state().hooks.edit_field_by_letter = [&](RunContext&, FieldLetter l) { return editors(l); };
    // The call-sign step discards the type-ahead first; each idle mark stops one discard.
    hc.push_idle();
    hc.push_idle();
    hc.push_text("JA1ABC");
    hc.push_key(KEY_RETURN);
    key(KEY_RETURN);  // 1: the window takes the QSO over (0 was the call-sign edit)
    key(KEY_F1);      // 2: from IGN to the confirmation
    key(KEY_RETURN);  // 3: register
    hc.push_idle();
    hc.push_idle();
    hc.push_key(KEY_ESC);  // leave from the call-sign step
    entry_screen_loop(tarnik::testing::test_run_context());

    ASSERT_GE(shots.size(), 3u);
    EXPECT_EQ(shot(1, 16, 41, 4), u8"TARO");
    EXPECT_EQ(shot(2, 10, 17, 4), u8"TARO") << "the form shows what was taken over";
    EXPECT_EQ(shot(2, 3, 2, 20), u8"２回目のＱＳＯです．");
    ASSERT_EQ(log->qso.record_count(), 2u);
    std::uint8_t data[QSO_DATA_LENGTH];
    ASSERT_EQ(dbf_read(log->qso, 2, data), err::OK);
    QsoRecord r;
    qso_unpack(data, r);
    EXPECT_EQ(std::string(r.name.data(), 4), "TARO");
    EXPECT_EQ(std::string(r.code.data(), 6), "0101  ");
    EXPECT_EQ(date_text(r.date.data()), "240506") << "today's date";
    entry_state().hooks = testing::bare_entry_hooks();
}

TEST_F(EarlierQsosTest, RecordThatDoesNotFitTheIndexEndsTheSystem) {
    add({});
    add({});
    // Record 2 now belongs to another station while the index still files it under JA1ABC.
    ASSERT_EQ(dbf_write_bytes(log->qso, 2, "JA9XYZ", 1 + qso_ofs::CALLS, 6), err::OK);
    key(KEY_ESC);
    try {
        open_for("JA1ABC");
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.code(), err::NEEDS_REBUILD);
    }
    EXPECT_EQ(console().region.top, 0) << "the scroll region is given back";
}

}  // namespace
}  // namespace tarnik
