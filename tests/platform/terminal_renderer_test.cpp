#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis_unicode.h"

using namespace tarnik::platform;

namespace {

// A small terminal that understands the renderer's ECMA-48 output: cursor moves, clears,
// SGR, cursor visibility and shape, UTF-8 text. Characters of ambiguous width take one or
// two cells as the terminal is set up; writing over half of a wide character blanks the
// other half, as real terminals do. Anything else (a stray control byte, an unknown escape
// sequence, a C1 control, broken UTF-8) is recorded as a problem.
class MiniTerminal {
public:
    struct Cell {
        char32_t ch = U' ';
        bool reverse = false;
        bool underline = false;
        int fg = -1;
        bool right_half = false;
    };
    static constexpr int ROWS = 25, COLS = 80;

    explicit MiniTerminal(bool ambiguous_wide) : wide_(ambiguous_wide), grid_(ROWS * COLS) {}

    void feed(const std::string& s) {
        for (std::size_t i = 0; i < s.size();) {
            auto b = static_cast<unsigned char>(s[i]);
            if (b == 0x1B) {
                i = escape(s, i);
            } else if (b < 0x20 || b == 0x7F) {
                problems.push_back("control byte " + std::to_string(b));
                ++i;
            } else {
                i = text(s, i);
            }
        }
    }
    const Cell& at(int row, int col) const { return grid_[(row - 1) * COLS + (col - 1)]; }
    // Row as UTF-8, right halves of wide characters left out.
    std::string row_text(int row) const {
        std::string out;
        for (int c = 1; c <= COLS; ++c)
            if (!at(row, c).right_half) append_utf8(out, at(row, c).ch);
        return out;
    }
    std::vector<std::string> problems;
    int cursor_row = 1, cursor_col = 1;
    bool cursor_visible = true;
    int cursor_style = 0;

private:
    std::size_t escape(const std::string& s, std::size_t i) {
        if (i + 1 >= s.size() || s[i + 1] != '[') {
            problems.push_back("escape without CSI");
            return i + 1;
        }
        std::size_t j = i + 2;
        std::string params;
        while (j < s.size() && static_cast<unsigned char>(s[j]) >= 0x20 && static_cast<unsigned char>(s[j]) <= 0x3F)
            params += s[j++];
        if (j >= s.size()) {
            problems.push_back("cut-off CSI");
            return j;
        }
        char fin = s[j];
        std::vector<int> n;
        int cur = -1;
        for (char ch : params) {
            if (ch >= '0' && ch <= '9') cur = (cur < 0 ? 0 : cur) * 10 + (ch - '0');
            else if (ch == ';') {
                n.push_back(cur < 0 ? 0 : cur);
                cur = -1;
            }
        }
        n.push_back(cur < 0 ? 0 : cur);
        if (fin == 'H') {
            cursor_row = n[0] ? n[0] : 1;
            cursor_col = n.size() > 1 && n[1] ? n[1] : 1;
        } else if (fin == 'J' && n[0] == 2) {
            for (auto& c : grid_) c = Cell{};
        } else if (fin == 'm') {
            for (int p : n) {
                if (p == 0) {
                    reverse_ = underline_ = false;
                    fg_ = -1;
                } else if (p == 7) reverse_ = true;
                else if (p == 4) underline_ = true;
                else if (p == 5 || p == 40) {
                } else if (p >= 30 && p <= 37) fg_ = p - 30;
                else if (p >= 90 && p <= 97) fg_ = p - 90;
                else problems.push_back("SGR " + std::to_string(p));
            }
        } else if ((fin == 'l' || fin == 'h') && params == "?25") {
            cursor_visible = fin == 'h';
        } else if (fin == 'q' && !params.empty() && params.back() == ' ') {
            cursor_style = n[0];
        } else {
            problems.push_back("CSI " + params + fin);
        }
        return j + 1;
    }

    std::size_t text(const std::string& s, std::size_t i) {
        auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
        if (len == 0 || i + len > s.size()) {
            problems.push_back("broken UTF-8");
            return i + 1;
        }
        char32_t cp = len == 1 ? b : b & (0x3F >> (len - 1));
        for (std::size_t k = 1; k < len; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        if (cp >= 0x80 && cp < 0xA0) problems.push_back("C1 control");
        int width = cp < 0x7F || (cp >= 0xFF61 && cp <= 0xFF9F) ? 1 : width_is_certain(cp) ? 2 : wide_ ? 2 : 1;
        put(cp, width);
        return i + len;
    }

    void blank_partner(int col) {
        Cell& c = grid_[(cursor_row - 1) * COLS + (col - 1)];
        if (c.right_half && col > 1) grid_[(cursor_row - 1) * COLS + (col - 2)] = Cell{};
        if (!c.right_half && col < COLS && grid_[(cursor_row - 1) * COLS + col].right_half)
            grid_[(cursor_row - 1) * COLS + col] = Cell{};
    }

    void put(char32_t cp, int width) {
        if (cursor_col + width - 1 > COLS) {
            problems.push_back("write past the last column");
            return;
        }
        for (int k = 0; k < width; ++k) blank_partner(cursor_col + k);
        Cell c{cp, reverse_, underline_, fg_, false};
        grid_[(cursor_row - 1) * COLS + (cursor_col - 1)] = c;
        if (width == 2) {
            c.right_half = true;
            grid_[(cursor_row - 1) * COLS + cursor_col] = c;
        }
        cursor_col += width;
    }

    bool wide_;
    std::vector<Cell> grid_;
    bool reverse_ = false, underline_ = false;
    int fg_ = -1;
};

void single(ScreenCells& s, int row, int col, std::uint16_t code, std::uint8_t attr = 0xE1) {
    s.at(row, col) = {code, attr, CellKind::Single};
}
void wide(ScreenCells& s, int row, int col, std::uint16_t sjis, std::uint8_t attr = 0xE1) {
    std::uint16_t jis = jis_of_sjis(sjis);
    s.at(row, col) = {jis, attr, CellKind::WideLeft};
    s.at(row, col + 1) = {jis, attr, CellKind::WideRight};
}
std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TerminalCaps caps(bool ambiguous_wide) {
    TerminalCaps c = TerminalCaps::ansi();
    c.ambiguous_wide = ambiguous_wide;
    return c;
}

// One row holding every kind of unit, each followed by a "|" marker that must stay at its column.
ScreenCells mixed_row() {
    ScreenCells s;
    int col = 1;
    auto mark = [&] { single(s, 1, col++, '|'); };
    single(s, 1, col++, 'A');
    mark();
    single(s, 1, col++, 0xB1);
    mark();  // ｱ
    wide(s, 1, col, 0x8ABF);
    col += 2;
    mark();  // 漢
    wide(s, 1, col, 0x839F);
    col += 2;
    mark();  // Α (ambiguous width)
    wide(s, 1, col, 0x8740);
    col += 2;
    mark();  // ① (ambiguous width)
    wide(s, 1, col, 0x86B1);
    col += 2;
    mark();  // ┏ ruled line
    wide(s, 1, col, 0x86A5);
    col += 2;
    mark();  // ┃
    wide(s, 1, col, 0x849F);
    col += 2;
    mark();  // ─ of JIS row 8
    single(s, 1, col++, 0x95);
    mark();  // one-cell ─
    single(s, 1, col++, 0x98);
    mark();  // one-cell ┌
    single(s, 1, col++, 0x9F);
    mark();  // one-cell ╯
    return s;
}

}  // namespace

TEST(TerminalRenderer, EveryUnitFillsExactlyItsCells) {
    struct Case {
        bool ambiguous_wide;
        std::string row;
    } cases[] = {
        {false, u8s(u8"A|ｱ|漢|Α |① |┏━|┃ |──|─|┌|╯|")},
        {true, u8s(u8"A|ｱ|漢|Α|①|┏|┃|─|-|+|+|")},
    };
    ScreenCells s = mixed_row();
    for (const auto& c : cases) {
        TerminalRenderer r(caps(c.ambiguous_wide));
        MiniTerminal t(c.ambiguous_wide);
        t.feed(r.render(s, {}));
        EXPECT_TRUE(t.problems.empty()) << t.problems.front();
        EXPECT_EQ(t.row_text(1).substr(0, c.row.size()), c.row) << "ambiguous wide " << c.ambiguous_wide;
        // The markers sit where the model has them.
        for (int col = 1; col <= SCREEN_COLS; ++col) {
            if (s.at(1, col).code == '|') {
                EXPECT_EQ(t.at(1, col).ch, U'|') << col;
            }
        }
    }
}

TEST(TerminalRenderer, NoCellByteReachesTheTerminalAsControl) {
    // Every byte value as a single cell, then broken double-width cells.
    ScreenCells s;
    for (int b = 0; b < 256; ++b) single(s, 1 + b / 80, 1 + b % 80, static_cast<std::uint16_t>(b), 0xE1);
    s.at(5, 1) = {jis_of_sjis(0x8ABF), 0xE1, CellKind::WideLeft};  // left half alone
    single(s, 5, 2, 'x');
    s.at(5, 4) = {jis_of_sjis(0x8ABF), 0xE1, CellKind::WideRight};  // right half alone
    s.at(5, 80) = {jis_of_sjis(0x8ABF), 0xE1, CellKind::WideLeft};  // wrapped at the row's end
    s.at(6, 1) = {jis_of_sjis(0x8ABF), 0xE1, CellKind::WideRight};
    wide(s, 7, 1, 0x8541);                            // undefined code
    s.at(8, 1) = {0x1B5B, 0xE1, CellKind::WideLeft};  // codes outside JIS
    s.at(8, 2) = {0x1B5B, 0xE1, CellKind::WideRight};
    single(s, 9, 1, 0x11B);  // more than a byte

    for (bool amb : {false, true}) {
        TerminalRenderer r(caps(amb));
        std::string out = r.render(s, {});
        MiniTerminal t(amb);
        t.feed(out);
        ASSERT_TRUE(t.problems.empty()) << t.problems.front();
        for (int b : {0x00, 0x07, 0x0A, 0x0D, 0x1B, 0x7F, 0x80, 0x81, 0x97, 0xA0, 0xE0, 0xFF}) {
            const auto& c = t.at(1 + b / 80, 1 + b % 80);
            EXPECT_EQ(c.ch, U'?') << b;
            EXPECT_TRUE(c.reverse) << b;  // the placeholder flips reverse video
        }
        EXPECT_EQ(t.at(1, 1 + 'A').ch, U'A');
        EXPECT_EQ(t.at(1, 1 + 0x9B).ch, amb ? U'+' : U'┘');  // a line-drawing byte, not a CSI
        for (int col : {1, 4, 80}) EXPECT_EQ(t.at(5, col).ch, U'?') << col;
        EXPECT_EQ(t.at(5, 2).ch, U'x');
        EXPECT_EQ(t.at(6, 1).ch, U'?');
        EXPECT_EQ(t.at(7, 1).ch, WIDE_PLACEHOLDER);
        EXPECT_EQ(t.at(8, 1).ch, WIDE_PLACEHOLDER);
        EXPECT_EQ(t.at(9, 1).ch, U'?');
    }
}

TEST(TerminalRenderer, AttributeByteMapsToStyles) {
    struct Case {
        std::uint8_t attr;
        bool reverse, underline;
        int fg;
        char32_t shown;
    } cases[] = {
        {0xE1, false, false, 7, U'A'}, {0xE5, true, false, 7, U'A'},  {0xC9, false, true, 3, U'A'},
        {0x45, true, false, 1, U'A'},  {0x21, false, false, 4, U'A'}, {0x81, false, false, 2, U'A'},
        {0x61, false, false, 5, U'A'}, {0xA1, false, false, 6, U'A'}, {0x01, false, false, 0, U'A'},
        {0xE0, false, false, 7, U' '},  // invisible: a blank
        {0x44, false, false, 7, U' '},
    };
    ScreenCells s;
    for (std::size_t i = 0; i < std::size(cases); ++i) single(s, 2, static_cast<int>(1 + i), 'A', cases[i].attr);
    TerminalRenderer r(caps(false));
    MiniTerminal t(false);
    t.feed(r.render(s, {}));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = t.at(2, static_cast<int>(1 + i));
        EXPECT_EQ(c.ch, cases[i].shown) << i;
        EXPECT_EQ(c.reverse, cases[i].reverse) << i;
        EXPECT_EQ(c.underline, cases[i].underline) << i;
        EXPECT_EQ(c.fg, cases[i].fg) << i;
    }
    EXPECT_EQ(colour_index(0xC0), 3);
    EXPECT_EQ(colour_index(0x00), 0);

    // Without colours only reverse, blink and underline remain.
    TerminalCaps mono = caps(false);
    mono.colour = false;
    TerminalRenderer rm(mono);
    MiniTerminal tm(false);
    tm.feed(rm.render(s, {}));
    EXPECT_EQ(tm.at(2, 4).fg, -1);
    EXPECT_TRUE(tm.at(2, 4).reverse);
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
    ScreenCells s = mixed_row();
    TerminalRenderer r(caps(false));
    MiniTerminal t(false);
    std::string first = r.render(s, {});
    t.feed(first);
    EXPECT_EQ(r.render(s, {}), "");  // nothing changed, nothing sent

    single(s, 20, 40, 'Q');
    std::string one = r.render(s, {});
    EXPECT_LT(one.size(), 40u);
    t.feed(one);
    EXPECT_EQ(t.at(20, 40).ch, U'Q');

    // A one-byte write over the right half of a kanji: the model blanks the left half; the
    // terminal shows exactly that, not a half character.
    ScreenCells k;
    wide(k, 3, 10, 0x8ABF);
    TerminalRenderer rk(caps(false));
    MiniTerminal tk(false);
    tk.feed(rk.render(k, {}));
    single(k, 3, 10, ' ');
    single(k, 3, 11, 'x');
    tk.feed(rk.render(k, {}));
    EXPECT_EQ(tk.at(3, 10).ch, U' ');
    EXPECT_EQ(tk.at(3, 11).ch, U'x');
    EXPECT_FALSE(tk.at(3, 11).right_half);

    // A kanji written one cell to the right of an old one.
    wide(k, 3, 20, 0x8ABF);
    tk.feed(rk.render(k, {}));
    single(k, 3, 20, ' ');
    wide(k, 3, 21, 0x82A0);
    tk.feed(rk.render(k, {}));
    EXPECT_EQ(tk.at(3, 20).ch, U' ');
    EXPECT_EQ(tk.at(3, 21).ch, U'あ');
    EXPECT_TRUE(tk.problems.empty());

    // After invalidate() everything is drawn again, starting with a clear.
    r.invalidate();
    std::string again = r.render(s, {});
    EXPECT_EQ(again.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(again.size(), one.size());
}

TEST(TerminalRenderer, CursorPositionAndShape) {
    ScreenCells s;
    TerminalRenderer r(caps(false));
    MiniTerminal t(false);
    t.feed(r.render(s, {5, 12, CursorShape::Overwrite}));
    EXPECT_TRUE(t.cursor_visible);
    EXPECT_EQ(t.cursor_style, 2);
    EXPECT_EQ(t.cursor_row, 5);
    EXPECT_EQ(t.cursor_col, 12);
    t.feed(r.render(s, {5, 13, CursorShape::Insert}));
    EXPECT_EQ(t.cursor_style, 6);
    EXPECT_EQ(t.cursor_col, 13);
    t.feed(r.render(s, {5, 13, CursorShape::Hidden}));
    EXPECT_FALSE(t.cursor_visible);
    // Drawing hides the cursor and puts it back where the screen wants it.
    single(s, 1, 1, 'Z');
    t.feed(r.render(s, {25, 99, CursorShape::Overwrite}));
    EXPECT_TRUE(t.cursor_visible);
    EXPECT_EQ(t.cursor_row, 25);
    EXPECT_EQ(t.cursor_col, 80);  // kept on the screen
    EXPECT_TRUE(t.problems.empty());
}

TEST(TerminalRenderer, TooSmallMessage) {
    TerminalRenderer r(caps(false));
    std::string msg = r.render_too_small(20, 70);
    EXPECT_NE(msg.find("Terminal too small: need 80x25, have 70x20"), std::string::npos);
    EXPECT_NE(msg.find(u8s(u8"画面が小さすぎます")), std::string::npos);
    EXPECT_NE(msg.find("ESC or Ctrl-C: quit"), std::string::npos);
    EXPECT_NE(msg.find(u8s(u8"ESC か Ctrl-C で終了します")), std::string::npos);
    // A very narrow terminal gets the message cut to its width, no Japanese line.
    std::string narrow = r.render_too_small(1, 10);
    EXPECT_NE(narrow.find("Terminal t"), std::string::npos);
    EXPECT_EQ(narrow.find("Terminal to"), std::string::npos);
    EXPECT_EQ(narrow.find(u8s(u8"画面")), std::string::npos);
}
