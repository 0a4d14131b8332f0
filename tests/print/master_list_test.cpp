/*
 * Checks the master list in its text lines, its start keys, its printed pages and its screen.
 * MasterFixture writes a small master file and two indexes; a test seeks an entry, which loads
 * rec, and write_master_list goes on from that entry in the chosen order. Printed bytes are turned
 * back into lines of text through the virtual printer, so that pages can be compared by column.
 * The screen tests feed a key script and look at the rows or at the written file.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "db/band_marks.h"
#include "db/error_code.h"
#include "db/index_build.h"
#include "db/ndx_file.h"
#include "db/table_nav.h"
#include "print/master_list.h"
#include "print/virtual_printer.h"
#include "support/file_text.h"
#include "support/headless_console.h"
#include "support/temp_dir.h"

namespace tarnik {
namespace {

using testing::sjis;

// hed_eria packs two fields: the first two characters go to hed and the third to eria, so "JA8"
// gives "JA" and '8'.
struct Entry {
    const char* code;
    std::u8string qth;
    char flg;
    const char* hed_eria;
    BandMarks marks;
};

// A small master file with its CODE and FLG+CODE indexes.
struct MasterFixture {
    // Declared first, so the folder is destroyed last, after the destructor has closed the indexes
    // and the table.
    TempDir dir;
    DbfTable master;
    IndexSlots slots;
    // The buffer that seeks and the list writer load records into; it must be as long as the
    // table's record before the first seek.
    std::vector<std::uint8_t> rec;

    MasterFixture() {
        // Fourteen entries, of which 500B is passed over by the lists, so thirteen are counted
        // below. Marks 0x0002 and 0x0003 set band 1 in both words, shown as C, and band 0 only in
        // the second, shown as W.
        const Entry entries[] = {
            {"0101", u8"札幌市", '4', "JA8", {0x0002, 0x0003}},
            {"0102", u8"函館市", '4', "JA8", {}},
            {"01001", u8"石狩郡", '5', "JA8", {}},
            {"010101", u8"札幌市中央区", '6', "JA8", {}},
            {"0201", u8"青森市", '4', "JA7", {}},
            {"0202", u8"弘前市", '4', "JA7", {}},
            {"0203", u8"八戸市", '4', "JA7", {}},
            {"0204", u8"黒石市", '4', "JA7", {}},
            {"0205", u8"五所川原市", '4', "JA7", {}},
            {"0206", u8"十和田市", '4', "JA7", {}},
            {"0207", u8"三沢市", '4', "JA7", {}},
            {"500A", u8"ALASKA", '3', "KL7", {MARKS_STRUCK_OUT, MARKS_STRUCK_OUT}},
            {"500B", u8"HIDDEN", '3', "KL7", {}},
            {"501A", u8"HAWAII", '3', "KH6", {}},
        };
        const std::string path = dir.file("TARNIK.MST");
        EXPECT_EQ(dbf_create_open(path, DBF_VERSION_OWN, master_fields(), master), err::OK);
        for (const Entry& e : entries) {
            MasterRecord m = MasterRecord::blank();
            set_field(m.code, e.code);
            set_field(m.qth, sjis(e.qth));
            m.flg = e.flg;
            set_field(m.hed, std::string(e.hed_eria, 2));
            m.eria = e.hed_eria[2];
            m.marks = e.marks;
            auto bytes = master_pack(m);
            EXPECT_EQ(dbf_append(master, bytes.data()), err::OK);
        }
        // build_index takes the path and not the open table, so the appended records have to be in
        // the file first.
        EXPECT_EQ(dbf_commit(master), err::OK);
        EXPECT_EQ(build_index(path, "CODE", dir.file("TARNIK.DX2")), err::OK);
        // The key is the kind followed by the code: city 0201 has the key "40201", and all entries
        // of one kind stand together.
        EXPECT_EQ(build_index(path, "FLG+CODE", dir.file("TARNIK.DX3")), err::OK);
        EXPECT_EQ(index_slot_open(slots, 2, dir.file("TARNIK.DX2")), err::OK);
        EXPECT_EQ(index_slot_open(slots, 3, dir.file("TARNIK.DX3")), err::OK);
        rec.resize(master.data_length());
    }
    ~MasterFixture() {
        index_slots_close(slots);
        dbf_close(master);
    }
    MasterRecord current() const {
        MasterRecord m;
        master_unpack(rec.data(), m);
        return m;
    }
};

TEST(MasterList, LinesOfWindowAndFile) {
    MasterFixture f;
    ASSERT_EQ(table_seek(f.master, f.rec.data(), "0101", MASTER_ORDER_CODE, f.slots), err::OK);
    MasterRecord city = f.current();
    std::string w = master_list_window_text(city);
    // Fifteen bands, three columns apart from index 37: the last stands at 37 + 14 * 3 = 79 and
    // fills the 80 columns.
    EXPECT_EQ(w.size(), 80u);
    EXPECT_EQ(w.substr(0, 7), "0101   ");
    EXPECT_EQ(w.substr(7, 6), sjis(u8"札幌市"));
    EXPECT_EQ(w[37], 'W');  // band 0 at column 38
    EXPECT_EQ(w[40], 'C');  // band 1 at column 41
    EXPECT_EQ(w[43], ' ');
    // The line and the other identifier complement each other: a domestic entry shows its code in
    // the line and JA8 here, a DX entry shows KL7 in the line and its code here.
    EXPECT_EQ(master_list_other_id(city), "JA8   ");
    std::string line = master_list_file_line(city);
    EXPECT_EQ(line.size(), 86u);
    EXPECT_EQ(line.substr(0, 8), "0101    ");
    EXPECT_EQ(line.substr(36, 7), "  JA8  ");
    EXPECT_EQ(line.substr(43, 5), "W  C ");

    // A key shorter than the code finds the first entry that begins with it, here 500A.
    ASSERT_EQ(table_seek(f.master, f.rec.data(), "500", MASTER_ORDER_CODE, f.slots), err::OK);
    MasterRecord dx = f.current();
    EXPECT_EQ(master_list_window_text(dx).substr(0, 4), " KL7");
    EXPECT_EQ(master_list_other_id(dx), "500A  ");
    std::string struck = master_list_file_line(dx);
    EXPECT_EQ(struck.size(), 86u);
    // Struck-out marks give a dash for each of the fifteen bands: 43 + 14 * 3 + 1 = 86.
    EXPECT_EQ(struck.substr(43), "-  -  -  -  -  -  -  -  -  -  -  -  -  -  -");
}

TEST(MasterList, StartKeys) {
    struct Case {
        KeyCode key;
        const char* field;
        int order;
        const char* sought;
    };
    // The field comes padded to seven columns and is sought without the blanks. RETURN seeks the
    // code alone; the other keys put the kind first, to fit the FLG+CODE index: F7 with "01" seeks
    // "501". TAB takes the kind from the text: 6 for the six digits, 4 for "X".
    const Case cases[] = {
        {KEY_F6, "500    ", MASTER_ORDER_FLG_CODE, "3500"},  // a DX-shaped text always seeks DX
        {KEY_RETURN, "1001   ", MASTER_ORDER_CODE, "1001"}, {KEY_RETURN, "       ", MASTER_ORDER_CODE, ""},
        {KEY_F7, "01     ", MASTER_ORDER_FLG_CODE, "501"},  {KEY_F10, "01     ", MASTER_ORDER_FLG_CODE, "801"},
        {KEY_F5, "01     ", MASTER_ORDER_FLG_CODE, "301"},  {KEY_TAB, "010101 ", MASTER_ORDER_FLG_CODE, "6010101"},
        {KEY_TAB, "X      ", MASTER_ORDER_FLG_CODE, "4X"},
    };
    for (const Case& c : cases) {
        int order = 0;
        std::string sought;
        master_list_start(c.key, c.field, order, sought);
        EXPECT_EQ(order, c.order) << c.field;
        EXPECT_EQ(sought, c.sought) << c.field;
    }
}

// The texts the virtual printer puts on each sheet, one string per line, each character at
// its place on the line (a kanji two places, "##"; a rule byte "_").
std::vector<std::vector<std::string>> sheets(int type, const std::string& bytes) {
    // type has to be the one the bytes were written for, since the control codes differ.
    VirtualPrinter vp(type);
    vp.feed(bytes);
    std::vector<std::vector<std::string>> out;
    for (const PrintedPage& p : vp.pages()) {
        // Keyed by y, so the lines come out from top to bottom.
        std::map<int, std::string> lines;
        std::map<int, int> kanji_before;
        auto place = [&](int y, int index, const std::string& text, bool kanji) {
            std::string& l = lines[y];
            // index counts characters, but a kanji fills two places, so each kanji already on the
            // line moves the next text one place on. Three kanji from index 2 go to places 2, 4
            // and 6, and the character at index 5 goes to 8. The glyphs of a line must therefore
            // come from left to right.
            const auto at = static_cast<std::size_t>(index + kanji_before[y]);
            if (l.size() < at) l.resize(at, ' ');
            l += text;
            if (kanji) ++kanji_before[y];
        };
        for (const PrintedGlyph& g : p.glyphs)
            place(g.y, g.index, g.jis ? std::string("##") : std::string(1, static_cast<char>(g.ank)), g.jis != 0);
        for (const PrintedRule& r : p.rules) place(r.y, r.index, "_", false);
        out.emplace_back();
        for (auto& [y, l] : lines) out.back().push_back(l);
    }
    return out;
}

TEST(MasterList, PrintedPagesHoldOneEntryMoreThanThePageSetting) {
    testing::HeadlessConsole hc;
    for (int type : {PRINTER_FM, PRINTER_ESCP}) {
        MasterFixture f;
        ASSERT_EQ(table_first(f.master, f.rec.data(), MASTER_ORDER_CODE, f.slots), err::OK);
        MemoryPrinterPort port;
        Printer p{port, type};
        EXPECT_TRUE(write_master_list(f.master, f.slots, f.rec, MASTER_ORDER_CODE, {&p, "  ", nullptr}, 5));
        // 13 visible entries in CODE order: 6 + 6 + 1, each page under its rules and header,
        // one form feed between pages and one at the end.
        std::size_t ffs = 0;
        for (char c : port.data) ffs += c == '\f';
        EXPECT_EQ(ffs, 3u) << type;
        auto pages = sheets(type, port.data);
        ASSERT_EQ(pages.size(), 3u) << type;
        // A setting of 5 gives six entries a page. The first page ends with 0202, the second with
        // 500A, and 501A is left for the third.
        const std::vector<std::size_t> entries = {6, 6, 1};
        for (std::size_t i = 0; i < 3; ++i) {
            // Three lines stand above the entries: a rule, the heading and a second rule.
            ASSERT_EQ(pages[i].size(), 3 + entries[i]) << type;
            // The rules reach the heading's last band ("56").
            EXPECT_EQ(pages[i][0], "  " + std::string(pages[i][1].size() - 2, '_')) << type;
            EXPECT_EQ(pages[i][1].substr(pages[i][1].size() - 2), "56") << type;
            EXPECT_EQ(pages[i][1].substr(0, 8), "  ######") << type;
            EXPECT_NE(pages[i][1].find("PRI 19 35  7 10"), std::string::npos) << type;
            EXPECT_EQ(pages[i][2], pages[i][0]) << type;
        }
        // The codes sort as text: 01001 comes before 0101 because its fourth character is smaller.
        EXPECT_EQ(pages[0][3].substr(0, 8), "  01001 ");
        EXPECT_EQ(pages[0][4].substr(0, 8), "  0101  ");
        // JA8 is at index 38 of the file line, and the margin of two moves it to 40. Nothing
        // follows the last mark.
        EXPECT_EQ(pages[0][4].substr(40), "JA8  W  C");
        EXPECT_EQ(pages[2][3].substr(0, 8), "  501A  ");
    }
}

TEST(MasterList, FileOfOneKindInFlgCodeOrder) {
    testing::HeadlessConsole hc;
    MasterFixture f;
    // Kind 4 and code 0201: the list starts there, so 0101 and 0102, earlier in this order, are
    // left out.
    ASSERT_EQ(table_seek(f.master, f.rec.data(), "40201", MASTER_ORDER_FLG_CODE, f.slots), err::OK);
    OutputFile out;
    ASSERT_EQ(out.open(f.dir.file("MASLST.TXT")), 0);
    EXPECT_TRUE(write_master_list(f.master, f.slots, f.rec, MASTER_ORDER_FLG_CODE, {nullptr, "", &out}, 5));
    ASSERT_EQ(out.commit(), 0);
    std::string text = read_whole_file(f.dir.file("MASLST.TXT"));
    // The cities from 0201 to 0207, and no county after them.
    EXPECT_EQ(text.size(), 7 * 88u);
    EXPECT_EQ(text.substr(0, 4), "0201");
    EXPECT_EQ(text.substr(6 * 88, 4), "0207");
    EXPECT_EQ(text.find('\f'), std::string::npos);
}

TEST(MasterListScreen, WindowAfterASearchWrapsToTheStart) {
    testing::HeadlessConsole hc;
    MasterFixture f;
    PrintSettings s;
    hc.type_keys({'0', '2', '0', '1', KEY_RETURN});
    // The script ends while the window waits for a key: the screen is looked at there.
    EXPECT_THROW(master_list_screen(s, f.master, f.slots), platform::KeyScriptExhausted);
    // The found entry takes row 3. The thirteen visible entries come round again from row 16, and
    // 500A, on the last row, 23, becomes the current one.
    EXPECT_EQ(hc.text_at(3, 1, 7), u8"0201   ");
    EXPECT_EQ(hc.text_at(11, 1, 4), u8" KH6");
    EXPECT_EQ(hc.text_at(12, 1, 7), u8"01001  ");  // after the last entry, the first again
    EXPECT_EQ(hc.text_at(22, 1, 7), u8"0207   ");
    EXPECT_EQ(hc.text_at(23, 1, 4), u8" KL7");  // the current entry, highlighted
    EXPECT_EQ(hc.attr_at(23, 1), 0xC9);
    EXPECT_EQ(hc.text_at(1, 2, 6), u8"500A  ");  // the identifier the line does not show
}

TEST(MasterListScreen, NotFoundThenFileFromTheCurrentEntry) {
    testing::HeadlessConsole hc;
    MasterFixture f;
    PrintSettings s;
    s.map_path = [&](const std::string& p) { return f.dir.file(p.substr(2)); };
    // 9999 is not there: the notice, then the prompt again. Then 0201 and Ctrl+T: the file
    // holds the entries from the current one (500A) to the end, without wrapping.
    hc.type_keys({'9', '9', '9', '9', KEY_RETURN});
    // The idle polls let the notice pass before the next code is typed.
    for (int i = 0; i < 10; ++i) hc.push_idle();
    // The output drops one waiting key (here "x") before it asks for the path.
    hc.type_keys({'0', '2', '0', '1', KEY_RETURN, 0x14, 'x', KEY_RETURN});
    for (int i = 0; i < 5; ++i) hc.push_idle();  // the output polls for ESC per entry
    hc.type_keys({KEY_ESC});
    master_list_screen(s, f.master, f.slots);
    std::string text = read_whole_file(f.dir.file("MASLST.TXT"));
    // 500A and 501A only: 500B between them is passed over.
    ASSERT_EQ(text.size(), 2 * 88u) << text;
    EXPECT_EQ(text.substr(0, 4), "500A");
    EXPECT_EQ(text.substr(88, 4), "501A");
}

}  // namespace
}  // namespace tarnik
