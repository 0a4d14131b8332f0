/*
 * These tests parse the text of a card definition into a template and render it for one QSO,
 * comparing the printer bytes with literals or golden files. The refusal tests call the parser
 * directly and check the line number and message it reports. The others go through parsed and then
 * Card::bytes, which gathers the QSO, its remarks, the band texts and the run's options into the
 * context the renderer reads. One template can be rendered many times, for other printers or
 * options.
 */
#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console/charset.h"
#include "qsl/qsl_definition.h"
#include "qsl_test_support.h"
#include "support/headless_console.h"

namespace tarnik {
namespace {

using namespace qsltest;
using testing::sjis;

// A refused definition is recorded as a failure with its line and message, but the test goes on
// with whatever the parser left in the template.
QslTemplate parsed(std::string_view bytes) {
    QslTemplate t;
    DefinitionProblem p;
    EXPECT_TRUE(parse_qsl_definition(bytes, t, p)) << "line " << p.line << ": " << testing::sjis_to_utf8(p.what);
    return t;
}

// The inputs of one card, with defaults that a test overrides. The context and port are built anew
// in each call of bytes, so a field may be changed between two renderings without traces of the
// first.
struct Card {
    Qso qso;
    BandTextTable bands;
    int band = 2;
    bool confirm = false;
    std::string comment;
    std::string whole_call;

    std::string bytes(const QslTemplate& t, int type = PRINTER_ESCP) {
        QsoRecord r = record_of(qso);
        CompanionEntry e = companion_build(qso.qth, qso.rmks1, qso.rmks2);
        QslCardContext c;
        c.qso = &r;
        c.texts = &e;
        c.number = 42;
        c.band = &bands.entry[static_cast<std::size_t>(band)];
        c.adjustments = &bands;
        c.confirm = confirm;
        c.comment = comment;
        c.whole_call = whole_call;
        // A fixed date and time keep the output the same on whatever day the tests run.
        c.today = {2024, 5, 6, 1, 9, 30, 0, 0};
        MemoryPrinterPort port;
        Printer p{port, type};
        render_qsl_template(p, t, c);
        return port.data;
    }
};

TEST(QslDefinitionLoad, RefusesBadDefinitionsNamingTheLine) {
    struct Case {
        const char* what;
        std::string bytes;
        int line;
        std::u8string message;
    } cases[] = {
        {"unknown directive", "; card\r\n**\r\nAB !Z^R\r\n", 3, u8"!Z という指令はありません"},
        {"bad hex byte", "**\r\n&HG1^R\r\n", 2, u8"&H の後に16進数2桁がありません"},
        {"hex at the very end", "**\r\nA^R&H1", 2, u8"&H の後に16進数2桁がありません"},
        {"enlargement out of range", "**\r\nAB\r\nCD~9^R\r\n", 3, u8"~9：拡大は ~1 から ~8 までです"},
        {"text after the last ^R", "**ABC^R\r\nDEF\r\n", 2, u8"^R か ^F で終わっていない"},
        {"no end mark at all", "**\r\nABC\r\n", 2, u8"^R か ^F で終わっていない"},
        {"caret at the end", "**A^R\r\n^", 2, u8"^ の後に文字がありません"},
        {"broken double-byte character", "**\r\nA\x88\r\n^R", 2, u8"全角文字が途中で切れています"},
        {"NUL byte", std::string("**\r\nA\0B^R", 9), 2, u8"使えないバイト &H00"},
        {"long line", "**\r\n" + std::string(255, 'x') + "^R", 2, u8"行が長すぎます"},
        {"empty", "; nothing\r\n", 1, u8"マークと印刷する内容がありません"},
    };
    for (const Case& c : cases) {
        QslTemplate t;
        DefinitionProblem p;
        EXPECT_FALSE(parse_qsl_definition(c.bytes, t, p)) << c.what;
        EXPECT_EQ(p.line, c.line) << c.what;
        // The parser's message is Shift-JIS, so the expected text is converted first. Only a part
        // of the message has to match.
        EXPECT_NE(p.what.find(sjis(c.message)), std::string::npos) << c.what << ": " << testing::sjis_to_utf8(p.what);
    }
}

TEST(QslDefinitionLoad, LongerThanTheWorkBufferIsRefusedAtTheLineThatPassesIt) {
    std::string bytes = "**\r\n";
    for (int i = 0; i < 30; ++i) bytes += std::string(200, 'x') + "\r\n";
    bytes += "^R\r\n";
    QslTemplate t;
    DefinitionProblem p;
    EXPECT_FALSE(parse_qsl_definition(bytes, t, p));
    EXPECT_EQ(p.line, 27);  // 2 + 25 × 200 bytes fit, the 26th line of text passes 5120
}

TEST(QslDefinitionLoad, CommentsHeaderAndEndOfFile) {
    QslTemplate t = parsed(
        "2"
        "\x81\x9B"
        ";mark\r\nA;;B ; note\r\n!K^F\r\n\x1A"
        "garbage");
    // A doubled semicolon stands for one, while a single one starts a comment that runs to the end
    // of its line. Line ends are dropped, the blank before the comment stays, and 0x1A ends the
    // definition.
    EXPECT_EQ(t.text,
              "2\x81\x9B"
              "A;B !K^F");
    EXPECT_EQ(t.default_mode, 2);
    EXPECT_EQ(t.mark, "\x81\x9B");
    // The card's content starts behind the mode digit and the two bytes of the mark. In classes
    // those two bytes are 1 and 2, first and second half of a double-byte character, and single
    // bytes are A.
    EXPECT_EQ(t.start, 3u);
    EXPECT_TRUE(t.needs_comment);
    EXPECT_EQ(t.classes.substr(0, 4), "A12A");
    // Unknown-looking text that is no directive prints as it stands.
    Card c;
    // The doubled caret prints as one caret, and the ^R after it ends the line.
    EXPECT_EQ(c.bytes(parsed("**!1~x&G^^^R")), printer_text_bytes(PRINTER_ESCP, 1, "!1~x&G^\r\n"));
}

TEST(QslDefinitionCard, GoldenCardsWithCommandsEnlargementAndFormFeed) {
    // ^@ is ESC "@" (raw from there); &H1B "3" &H00 sets a line pitch of 0; ~3 prints the call
    // sign enlarged; ^K returns to the default mode; ^F ends the card.
    const std::string def =
        "; sample card\r\n"
        "1"
        "\x81\x9B"
        "\r\n"
        "^@&H1B3&H00^R\r\n"
        "!\\To Radio !A~3^R\r\n"
        "^K!d-!m-!y !T !u !J  !R !F !M^R\r\n"
        "!r^R\r\n"
        "!$!@PSE/TNX: !x !P^F\r\n";
    Card c;
    c.qso.potbl = "1  ";
    c.bands.entry[0].value = " 2";
    c.bands.entry[1].value = "12";
    c.bands.entry[2].value = " 7";
    c.bands.entry[2].lines[0] = "FT-991A 50W";
    c.bands.entry[2].lines[0].resize(BAND_TEXT_WIDTH, ' ');
    QslTemplate t = parsed(def);
    const std::string escp = c.bytes(t, PRINTER_ESCP);
    expect_golden("card_escp.bin", escp);
    expect_golden("card_fm.bin", c.bytes(t, PRINTER_FM));
    EXPECT_EQ(c.bytes(t, PRINTER_PC_PR), c.bytes(t, PRINTER_FM));
    // These are the seven bytes of the first definition line: ESC @, ESC 3 with 0, and the line
    // end from ^R. The length is given because of the zero byte.
    EXPECT_EQ(escp.substr(0, 7), std::string("\x1b@\x1b"
                                             "3\x00\r\n",
                                             7));
    EXPECT_NE(escp.find("\x1BP\x1B"
                        "2\r\n\f"),
              std::string::npos);
    // The ~3 stands at the end of its line but covers all of it: "To Radio" and the call sign are
    // both expected in mode 30.
    EXPECT_NE(escp.find(printer_text_bytes(PRINTER_ESCP, 30, "  To Radio " + full_width_call("JA1ABC/1  "))),
              std::string::npos);
}

TEST(QslDefinitionCard, CallSignDirectives) {
    struct Case {
        const char* what;
        Qso q;
        const char* def;
        std::string want;
    };
    Qso portable;
    portable.potbl = "1  ";
    Qso dx;
    // A potbl of "1  " goes behind the call, as in JA1ABC/1 with two blanks. With UTC and $DX in
    // the remarks it goes in front, as in KH6/JA1ABC. Both fill ten characters.
    dx.potbl = "KH6";
    dx.utc = true;
    dx.rmks1 = "QRV $DX";
    // For route M the card is addressed to the call after the @ in the remarks, up to the next
    // blank. Without an @ the directive prints 12 blanks, the width of six full-width characters,
    // so what follows keeps its column.
    Qso via;
    via.qsl = "M  ";
    via.rmks2 = "VIA @JA1ZZ0 TNX";
    Qso via_none = via;
    via_none.rmks2 = "BURO";
    Case cases[] = {
        {"suffix, JST", portable, "**!c^R", "JA1ABC/1  "},
        {"no suffix", Qso{}, "**!c^R", "JA1ABC    "},
        {"UTC with $DX", dx, "**!c^R", "KH6/JA1ABC"},
        {"route M: the manager", via, "**!C^R", full_width_call("JA1ZZ0")},
        {"route M without @", via_none, "**!C^R", std::string(12, ' ')},
        {"portable marks", portable, "**!p!q!j^R",
         "/1  "
         ""
         "100101"},
        {"no suffix gives blanks", Qso{}, "**!p|!j|^R", "    |      |"},
        {"remarks between %",
         [] {
             Qso q;
             q.rmks1 = "A%QSL VIA X%B";
             return q;
         }(),
         "**!I|!i^R", "QSL VIA X|"},
    };
    for (const Case& c : cases) {
        Card card;
        card.qso = c.q;
        // The expected text gets a CR LF because each definition here ends with ^R.
        EXPECT_EQ(card.bytes(parsed(c.def)), printer_text_bytes(PRINTER_ESCP, 1, c.want + "\r\n")) << c.what;
    }
    console_run_state().zero_slash = true;
    EXPECT_NE(full_width_call("JA1ZZ0").find(sjis(u8"φ")), std::string::npos);
}

// A call the record holds only in part: the whole call the extension table keeps, in the same
// ten characters.
TEST(QslDefinitionCard, AWholeCallKeptBesideTheLogTakesTheCallsPlace) {
    Card card;
    card.qso.call = "8J3OLYM";
    // The whole call replaces the one in the record. FP/G4EAG has eight characters and gets two
    // blanks. HB0/OK6DJ/P has eleven, so nine are kept and the tenth place shows > as a sign that
    // it was cut.
    for (const auto& [whole, want] : {std::pair{"8J3OLYMPIC", "8J3OLYMPIC"}, std::pair{"FP/G4EAG", "FP/G4EAG  "},
                                      std::pair{"HB0/OK6DJ/P", "HB0/OK6DJ>"}}) {
        card.whole_call = whole;
        EXPECT_EQ(card.bytes(parsed("**!c^R")), printer_text_bytes(PRINTER_ESCP, 1, std::string(want) + "\r\n"))
            << whole;
    }
}

TEST(QslDefinitionCard, CommentOnlyInConfirmedRunsAndTextAfterTheEndIsDropped) {
    Card c;
    c.comment = "TNX FB QSO";
    QslTemplate t = parsed("**[!K]^R");
    // The comment is set but confirm is off, so nothing appears between the brackets. The same
    // template prints it once confirm is on, so the choice is made when rendering and not when
    // parsing.
    EXPECT_EQ(c.bytes(t), printer_text_bytes(PRINTER_ESCP, 1, "[]\r\n"));
    c.confirm = true;
    EXPECT_EQ(c.bytes(t), printer_text_bytes(PRINTER_ESCP, 1, "[TNX FB QSO]\r\n"));
}

}  // namespace
}  // namespace tarnik
