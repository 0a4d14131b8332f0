#include "app/viewer.h"

#include <gtest/gtest.h>

#include <string>

#include "app/viewer_test_support.h"
#include "console/key_codes.h"
#include "support/headless_console.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
using tarnik::testing::ViewerFolders;
using tarnik::testing::write_file;

namespace {

std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }

std::string lines(int from, int to) {  // "L<from>\r\n" ... "L<to>\r\n"
    std::string out;
    for (int i = from; i <= to; ++i) out += "L" + std::to_string(i) + "\r\n";
    return out;
}

// Keys typed while the viewer waits: each wait flushes the type-ahead (up to an idle marker)
// and then times out once, so the console's idle hook sees the page before the key comes.
void type_at_waits(HeadlessConsole& hc, std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) {
        hc.push_idle();
        hc.push_idle();
        hc.push_key(k);
    }
}

struct Viewer : ::testing::Test {
    void SetUp() override { reset_document_views(); }
    void TearDown() override { reset_document_views(); }
    HeadlessConsole hc;
    ViewerFolders f;
};

}  // namespace

TEST(ViewerLayout, PagesEndAtFormFeedsEndMarkerAndTheLastRow) {
    struct Case {
        const char* what;
        std::string bytes;
        bool file_ends;
        std::string output;
        bool has_next;
        std::size_t next;
    };
    const std::string full = lines(1, 22);  // rows 2-23 exactly
    const Case cases[] = {
        {"form feed", "one\r\n\ftwo", true, "one\r\n", true, 6},
        {"end marker",
         "one\x1a"
         "two",
         true, "one", false, 0},
        {"end of file", "one\r\n", true, "one\r\n", false, 0},
        {"row 23 full", full + "L23\r\n", true, full.substr(0, full.size() - 1), true, full.size()},
        {"row 23 full at the end of the file", full, true, full.substr(0, full.size() - 1), false, 0},
        {"row 23 full before the end marker", full + "\x1a", true, full.substr(0, full.size() - 1), false, 0},
        {"bytes read run out", "abc", false, "abc", true, 3},
        {"lead byte without its trail at the end of the read", "ab\x88", false, "ab", true, 2},
        {"bare LF starts a line", "a\nb", true, "a\r\nb", false, 0},
        {"control bytes never pass",
         "a\x1b[2Jb\x07\x08\x0e"
         "c\x7f\td",
         true, "a[2Jbc\td", false, 0},
        {"lone lead byte shows as ?", "a\x88 b", true, "a? b", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageText p = layout_page(c.bytes, c.file_ends);
        EXPECT_EQ(p.output, c.output);
        EXPECT_EQ(p.has_next, c.has_next);
        if (c.has_next) {
            EXPECT_EQ(p.next, c.next);
        }
    }
}

TEST(ViewerLayout, LongLinesWrapAndADoubleWidthCharacterNeverSplits) {
    // A row filled to column 80: its CR LF adds no empty row.
    const std::string row80(80, 'x');
    PageText p = layout_page(row80 + "\r\n" + "next", true);
    EXPECT_EQ(p.output, row80 + "next");

    // A double-width character that would start in column 80 moves to the next row.
    const std::string kanji = "\x8a\xbf";  // 漢
    p = layout_page(std::string(79, 'x') + kanji, true);
    EXPECT_EQ(p.output, std::string(79, 'x') + "\r\n" + kanji);

    // 22 rows of 80 fill the page; the rest is the next page, without the line end.
    std::string text;
    for (int i = 0; i < 23; ++i) text += row80 + "\r\n";
    p = layout_page(text, true);
    EXPECT_TRUE(p.has_next);
    EXPECT_EQ(p.next, 22u * 82u);

    // The kanji that does not fit row 23 starts the next page.
    p = layout_page(std::string(21 * 80, 'x') + std::string(79, 'y') + kanji, true);
    EXPECT_TRUE(p.has_next);
    EXPECT_EQ(p.next, 21u * 80u + 79u);
}

TEST_F(Viewer, PagesThroughThreePagesAndWrapsBothWays) {
    write_file(f.home.file("TARNIK.TXT"), "page one\r\n\fpage two\r\n\fpage three\r\n");
    // ↓ ↓ ↓: pages 2, 3, then 1 again; ↑ from page 1: the last page found (3); Roll Up: 2.
    type_at_waits(hc, {KEY_ARROW_DOWN, KEY_ROLL_DOWN, KEY_ARROW_DOWN, KEY_ARROW_UP, KEY_ROLL_UP, KEY_ESC});
    std::vector<std::string> shown;
    // Record the page text at every key wait through the console's idle hook.
    hc.console.idle_hook = [&] { shown.push_back(s8(hc.text_at(2, 1, 10)) + "|" + s8(hc.text_at(1, 73, 6))); };
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    hc.console.idle_hook = nullptr;

    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], s8(u8"page one  | 1 頁 "));
    EXPECT_EQ(shown[1], s8(u8"page two  | 2 頁 "));
    EXPECT_EQ(shown[2], s8(u8"page three| 3 頁 "));
    EXPECT_EQ(shown[3], s8(u8"page one  | 1 頁 "));
    EXPECT_EQ(shown[4], s8(u8"page three| 3 頁 "));
    EXPECT_EQ(shown[5], s8(u8"page two  | 2 頁 "));
    // Any other key leaves with the screen cleared.
    EXPECT_EQ(s8(hc.row_text(2)), std::string(80, ' '));
}

TEST_F(Viewer, ShowsTheKeyGuideAndClearsTheRightOfTheTitleLine) {
    write_file(f.home.file("TARNIK.DOC"), "text");
    for (int c = 1; c <= 80; ++c) hc.console.screen().at(1, c).code = 'T';
    std::u8string guide, title_right;
    std::uint8_t guide_attr = 0, page_attr = 0;
    hc.console.idle_hook = [&] {
        guide = hc.row_text(25);
        title_right = hc.text_at(1, 56, 17);
        guide_attr = hc.attr_at(25, 1);
        page_attr = hc.attr_at(1, 73);
    };
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_DOC, "TARNIK.DOC");
    EXPECT_EQ(s8(guide), std::string(29, ' ') + s8(u8"[↑]前頁 ・ [↓]次頁") + std::string(20, ' ') + "TARNIK.DOC ");
    EXPECT_EQ(guide_attr, 0xA5);
    EXPECT_EQ(s8(title_right), std::string(17, ' '));
    EXPECT_EQ(page_attr, 0xC5);
}

TEST_F(Viewer, ReopensOnThePageItWasLeftOnAndKeepsEachDocumentApart) {
    write_file(f.home.file("TARNIK.TXT"), "txt 1\ftxt 2\ftxt 3");
    write_file(f.home.file("TARNIK.YOU"), "you 1\fyou 2");
    type_at_waits(hc, {KEY_ARROW_DOWN, KEY_ESC});
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");

    std::string first_page;
    hc.console.idle_hook = [&] {
        if (first_page.empty()) first_page = s8(hc.text_at(2, 1, 5));
    };
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_YOU, "TARNIK.YOU");
    EXPECT_EQ(first_page, "you 1");

    first_page.clear();
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    EXPECT_EQ(first_page, "txt 2");
    EXPECT_EQ(document_view(DOCUMENT_TXT).current_page, 1);
    EXPECT_EQ(document_view(DOCUMENT_TXT).known_pages, 3);  // page 2 showed where page 3 starts
}

TEST_F(Viewer, FindsTheDocumentInTheCurrentFolderFirstWhateverItsCase) {
    write_file(f.home.file("tarnik.txt"), "from home");
    std::string seen;
    hc.console.idle_hook = [&] { seen = s8(hc.text_at(2, 1, 9)); };
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    EXPECT_EQ(seen, "from home");

    reset_document_views();
    write_file(f.cwd.file("Tarnik.Txt"), "from cwd ");
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    EXPECT_EQ(seen, "from cwd ");
}

TEST_F(Viewer, AMissingDocumentIsReportedAndForgetsNothing) {
    f.state.home = f.home.file("no such folder");  // the built-in copy cannot be written
    view_document(f.state, DOCUMENT_DOC, "TARNIK.DOC");
    // The notice was on the terminal during the pause; afterwards the screen is cleared.
    const std::string notice = tarnik::testing::cells_to_utf8(hc.terminal.shown(), 11, 27, 25);
    EXPECT_EQ(notice, " TARNIK.DOC can't open ! ");
    EXPECT_EQ(hc.terminal.shown().at(10, 26).attr, 0xC5);
    EXPECT_EQ(hc.terminal.shown().at(11, 27).attr, 0xE1);
    EXPECT_EQ(hc.bells(), 1);
    EXPECT_EQ(s8(hc.row_text(11)), std::string(80, ' '));
    EXPECT_FALSE(document_view(DOCUMENT_DOC).opened);
}

TEST_F(Viewer, AMissingDocumentIsInstalledInTheHomeFolderAndShown) {
    const struct {
        int document;
        const char* name;
        std::u8string first_row;
    } cases[] = {
        {DOCUMENT_DOC, "TARNIK.DOC", u8"  Kolvo TARNIK  ―"},
        {DOCUMENT_TXT, "TARNIK.TXT", u8"  はじめての交信を"},
        {DOCUMENT_YOU, "TARNIK.YOU", u8"  ファイルの場所と"},
    };
    std::string seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hc.console.idle_hook = [&] { seen = s8(hc.row_text(2)); };
        type_at_waits(hc, {KEY_ESC});
        view_document(f.state, c.document, c.name);
        EXPECT_EQ(seen.substr(0, c.first_row.size()), s8(c.first_row));
        const std::string installed = tarnik::testing::read_file(f.home.file(c.name));
        EXPECT_EQ(installed, document_image(c.document));
        // Every line fits on its row without wrapping and holds no control byte but TAB.
        std::size_t width = 0;
        for (char ch : installed) {
            const auto b = static_cast<unsigned char>(ch);
            if (b == '\r' || b == '\n' || b == '\f' || b == 0x1A) {
                width = 0;
                continue;
            }
            EXPECT_GE(b, 0x20) << "control byte in " << c.name;
            EXPECT_LT(++width, 80u) << "a line of " << c.name << " wraps";
        }
    }
    // A document that is there is never replaced.
    write_file(f.home.file("TARNIK.TXT"), "my own");
    reset_document_views();
    type_at_waits(hc, {KEY_ESC});
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    EXPECT_EQ(tarnik::testing::read_file(f.home.file("TARNIK.TXT")), "my own");
}

TEST_F(Viewer, RemembersAtMostAHundredPages) {
    std::string text;
    for (int i = 1; i <= 120; ++i) text += "page " + std::to_string(i) + "\f";
    write_file(f.home.file("TARNIK.TXT"), text);
    // ↓ 99 times reaches page 100, whose successor is not kept: one more ↓ shows page 1.
    std::vector<KeyCode> keys(100, KEY_ARROW_DOWN);
    keys.push_back(KEY_ESC);
    for (KeyCode k : keys) type_at_waits(hc, {k});
    std::vector<std::string> shown;
    hc.console.idle_hook = [&] { shown.push_back(s8(hc.text_at(2, 1, 8))); };
    view_document(f.state, DOCUMENT_TXT, "TARNIK.TXT");
    ASSERT_EQ(shown.size(), 101u);
    EXPECT_EQ(shown[99], "page 100");
    EXPECT_EQ(shown[100], "page 1  ");
    EXPECT_EQ(document_view(DOCUMENT_TXT).known_pages, VIEWER_MAX_PAGES);
}
