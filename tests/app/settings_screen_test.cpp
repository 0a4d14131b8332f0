#include "app/settings_screen.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/main_loop.h"
#include "app/settings_load.h"
#include "settings/settings_file.h"
#include "app/settings_chooser.h"
#include "console/field_editor.h"
#include "console/key_codes.h"
#include "platform/file.h"
#include "support/headless_console.h"
#include "support/pass_through_vfs.h"
#include "support/temp_dir.h"

using namespace tarnik;
using tarnik::testing::HeadlessConsole;
namespace sf = tarnik::settings_field;

namespace {

// Both overloads keep the UTF-8 bytes and change only the character type, so that expected texts
// compare with what the console returns.
std::string s8(const std::u8string& s) { return std::string(s.begin(), s.end()); }
std::string s8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

std::vector<char> file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The tests need only the name to exist, so the file stays empty.
void touch(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
}

// Counts the writes to files and can make them fail (a full disk).
class WriteWatchVfs final : public tarnik::testing::PassThroughVfs {
public:
    int writes = 0;
    bool fail_writes = false;

private:
    class Handle final : public tarnik::testing::PassThroughHandle {
    public:
        Handle(std::unique_ptr<platform::FileHandle> in, WriteWatchVfs& vfs)
            : PassThroughHandle(std::move(in)), vfs_(vfs) {}
        platform::IoStatus write_at(std::uint64_t off, const void* buf, std::size_t len) override {
            // Counted before the failure is decided, so a test can tell a write that failed from
            // one that was never tried.
            ++vfs_.writes;
            if (vfs_.fail_writes) return {ENOSPC, 0};
            return PassThroughHandle::write_at(off, buf, len);
        }

    private:
        // Being a reference, it lets a change of fail_writes act on files already open. The
        // watcher must outlive the handles it wrapped.
        WriteWatchVfs& vfs_;
    };
    std::unique_ptr<platform::FileHandle> wrap(std::unique_ptr<platform::FileHandle> inner) override {
        return std::make_unique<Handle>(std::move(inner), *this);
    }
};

class SettingsScreenTest : public ::testing::Test {
protected:
    // The settings the test loads and the screens edit, as the run's context holds them.
    Settings loaded_;
    Settings& settings() { return loaded_; }
    void reset_settings() { loaded_ = Settings{}; }

    SettingsScreenTest() {
        reset_settings();
        reset_field_editor_state();
        EXPECT_EQ(settings_create_default(path), err::OK);
        EXPECT_EQ(settings_load(settings(), path), err::OK);
        // Every pause: what row 24 shows.
        hc.console.sleep_ms = [this](int ms) {
            std::string row = s8(hc.row_text(24));
            if (notices.empty() || notices.back() != row) notices.push_back(row);
            hc.clock.advance_seconds(ms / 1000.0);
        };
    }
    ~SettingsScreenTest() override {
        reset_settings();
        reset_field_editor_state();
    }

    // Keys as an operator types them, each after the screen waited (so that the flushes of
    // the editors and the choices never eat the next key).
    void type(std::initializer_list<KeyCode> keys) {
        for (KeyCode k : keys) key(k);
    }
    void key(KeyCode k) { tarnik::testing::type(hc, {k}); }
    void type_text(std::string_view text) { tarnik::testing::type_text(hc, text); }
    void down(int n) {
        for (int i = 0; i < n; ++i) key(KEY_ARROW_DOWN);
    }
    bool noticed(const char8_t* text) const {
        for (const std::string& n : notices)
            if (n.find(s8(text)) != std::string::npos) return true;
        return false;
    }
    // The settings as the next start-up finds them.
    const Settings& reloaded() {
        reset_settings();
        EXPECT_EQ(settings_load(settings(), path), err::OK);
        return settings();
    }

    // The screen as it stood at the first wait for a key that matches `when`.
    void snapshot_when(std::function<bool()> when) {
        hc.console.idle_hook = [this, when] {
            // Only the first match is kept. If none comes, shot stays empty, hence the
            // ASSERT_TRUE(shot) before a test reads it.
            if (!shot && when()) shot = hc.screen();
        };
    }
    std::string shot_text(int row, int col, int len) const {
        return tarnik::testing::cells_to_utf8(*shot, row, col, len);
    }
    std::uint8_t shot_attr(int row, int col) const { return shot->at(row, col).attr; }
    // The snapshot's cells from (row, col) as wide as the expected text.
    ::testing::AssertionResult shows(int row, int col, const char8_t* expected) const {
        const std::string want = s8(expected);
        // The width is counted in cells: 登 is three bytes but two cells, so a byte count would
        // take in too much of the row.
        const std::string got = shot_text(row, col, cell_width(want));
        if (got == want) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "row " << row << " column " << col << " shows \"" << got << "\"";
    }
    // Adds 1 cell for ASCII and for half-width forms from U+FF61 to U+FF9F, and 2 for any other
    // character. The text must be complete UTF-8, because the lead byte alone decides how many
    // bytes are read.
    static int cell_width(const std::string& utf8) {
        int cells = 0;
        for (std::size_t i = 0; i < utf8.size();) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // The mask keeps the lead byte's share of the code. For 登, bytes E7 99 BB, n is 3 and
            // E7 & 0F is 7; adding six bits twice gives 767B, which is outside the narrow ranges
            // and so 2 cells wide.
            unsigned code = n == 1 ? c : c & (0xFF >> (n + 1));
            for (std::size_t k = 1; k < n; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
            cells += (code < 0x80 || (code >= 0xFF61 && code <= 0xFF9F)) ? 1 : 2;
            i += n;
        }
        return cells;
    }

    HeadlessConsole hc;
    std::optional<platform::ScreenCells> shot;
    TempDir dir;
    std::string path = dir.file("TARNIK.SET");
    std::vector<std::string> notices;
};

constexpr const char8_t* STORED = u8"登  録  し  ま  し  た";

}  // namespace

TEST_F(SettingsScreenTest, FirstScreenShowsLabelsValuesAndChoices) {
    // The export widths' key, as the running system has it, stands clear of the title.
    const std::function<void(Settings&)> was = settings_export_width_key();
    settings_export_width_key() = [](Settings&) {};
    set_field_text(settings().main, sf::MY_CALL, "JA1ZZZ");
    field_byte(settings().main, sf::PRINTER_TYPE) = ' ';  // shown as the FM series
    snapshot_when([] { return true; });
    type({KEY_ESC});
    EXPECT_EQ(settings_screen(settings()), 0);
    ASSERT_TRUE(shot);
    const struct {
        int row, col;
        const char8_t* text;
    } rows[] = {
        {1, 24, u8"ＴＡＲＮＩＫ 環境設定・[ESC]で終了"},
        {1, 2, u8"[f･1]登録"},
        {1, 68, u8"[f･10]次画面"},
        {1, 12, u8"[f･9]項目幅"},
        {3, 11, u8"ﾒｲﾝﾊﾞﾝﾄﾞ [7   ]   ﾓｰﾄﾞ [SSB]   RSTﾘﾎﾟｰﾄ [59 ]   印字行数 [60]"},
        {5, 11, u8"MY CALL [JA1ZZZ            ]   印刷ﾚﾌﾄﾏｰｼﾞﾝ [0 ]   QSL初期値 [ ]"},
        // The choices at column 34: blank printer type as FM, the toggles by their blanks.
        {7, 34, u8" 定形ラベル "},
        {9, 34, u8" ＦＭシリーズ "},
        {11, 34, u8" Ｊ Ｓ Ｔ "},
        {13, 34, u8" しない "},
        {15, 34, u8" 更 新 毎 "},
        {17, 11, u8"FEP起動項目     CODE( )   NAME(*)   QTH (*)  RMKS1(*)  RMKS2(*)"},
        {19, 11, u8"ﾛｸﾞﾘｽﾄ定義ﾌｧｲﾙ [        .CFG] (HELPで一覧)"},
        {19, 59, u8"f･12[7   ]"},
        {21, 11, u8"f･13[14  ]"},
        {23, 59, u8"f･20[FM  ]"},
    };
    settings_export_width_key() = was;
    for (const auto& r : rows) EXPECT_TRUE(shows(r.row, r.col, r.text)) << r.row << "," << r.col;
    const struct {
        int row, col;
        std::uint8_t attr;
    } attrs[] = {
        {1, 1, 0x85},  {1, 2, 0xC5},  {3, 11, 0xA1},  {3, 21, 0xE1},  {3, 69, 0xE1},
        {5, 73, 0xE1}, {9, 34, 0x81}, {19, 59, 0xC1}, {19, 64, 0xE1},
    };
    for (const auto& c : attrs) EXPECT_EQ(shot_attr(c.row, c.col), c.attr) << c.row << "," << c.col;
}

TEST_F(SettingsScreenTest, ValuesStoredWithF1OnBothScreensAreBackAfterARestart) {
    touch(dir.file("STD.QSL"));
    key(KEY_ARROW_DOWN);  // band
    type_text("cw ");     // mode: the field is full, on to the report
    key(KEY_F10);
    EXPECT_EQ(settings_screen(settings()), 1);
    EXPECT_TRUE(noticed(STORED));
    EXPECT_EQ(settings().default_mode(), "CW ");

    notices.clear();
    type_text("STD");  // QSL definition (the file exists: no chooser)
    key(KEY_RETURN);
    type_text("d");  // work drive
    type_text("e");  // output drive
    type_text("CQ;test");
    key(KEY_F1);
    settings_screen_2(settings(), false);
    EXPECT_TRUE(noticed(STORED));
    EXPECT_EQ(field_editor_state().function_key_strings[1], "CQ");  // in force at once

    const Settings& s = reloaded();
    EXPECT_EQ(s.default_mode(), "CW ");
    EXPECT_EQ(s.main_band(), "7   ");
    EXPECT_EQ(s.qsl_definition, "STD");
    EXPECT_EQ(s.work_drive, 'D');
    EXPECT_EQ(s.output_drive, 'E');
    EXPECT_EQ(s.function_key_text(1), "CQ;test;       ");  // typed over "TNX QSO;"
    EXPECT_EQ(s.function_key_strings[1], "CQ");
    EXPECT_EQ(s.function_key_text(2), "TNX QSL;       ");
}

TEST_F(SettingsScreenTest, EscapeKeepsChangesForThisRunOnly) {
    WriteWatchVfs watch;
    platform::ScopedVfs scoped(watch);
    key(KEY_ARROW_DOWN);
    type_text("CW ");
    key(KEY_ESC);
    EXPECT_EQ(settings_screen(settings()), 0);
    key(KEY_ARROW_DOWN);  // QSL definition (blank: the chooser finds nothing)
    type_text("x");       // work drive
    key(KEY_ESC);
    settings_screen_2(settings(), false);

    EXPECT_EQ(watch.writes, 0);
    EXPECT_FALSE(noticed(STORED));
    EXPECT_EQ(settings().default_mode(), "CW ");
    EXPECT_EQ(settings().work_drive, 'X');

    const Settings& s = reloaded();
    EXPECT_EQ(s.default_mode(), "SSB");
    EXPECT_EQ(s.work_drive, 'C');
}

TEST_F(SettingsScreenTest, LeavingWithoutAChangeWritesNothing) {
    WriteWatchVfs watch;
    platform::ScopedVfs scoped(watch);
    key(KEY_F1);
    EXPECT_EQ(settings_screen(settings()), 0);
    key(KEY_F1);
    settings_screen_2(settings(), false);
    EXPECT_EQ(watch.writes, 0);
    EXPECT_FALSE(noticed(STORED));
    EXPECT_EQ(hc.bells(), 1);  // only the chooser's notice: no definition file in the folder
}

TEST_F(SettingsScreenTest, AFailedWriteIsReportedAndTheFileKeepsItsSettings) {
    const std::vector<char> before = file_bytes(path);
    WriteWatchVfs watch;
    watch.fail_writes = true;
    {
        platform::ScopedVfs scoped(watch);
        key(KEY_ARROW_DOWN);
        type_text("CW ");
        key(KEY_F1);
        EXPECT_EQ(settings_screen(settings()), 0);
    }
    EXPECT_GT(watch.writes, 0);
    EXPECT_FALSE(noticed(STORED));
    EXPECT_TRUE(noticed(u8"設定ファイルに書き込めませんでした（ｴﾗｰ 22）"));
    EXPECT_EQ(settings().default_mode(), "CW ");  // in force for this run
    EXPECT_EQ(file_bytes(path), before);
    EXPECT_EQ(reloaded().default_mode(), "SSB");
}

TEST_F(SettingsScreenTest, SpaceBarStepsAChoice) {
    struct Case {
        char byte;
        int first;
        int presses;
        char after;
        int row;
        const char8_t* shown;
    };
    // The second number is the index of the field's first entry in SETTING_CHOICES: 0 for row 7, 2
    // for row 9, 5 for row 11, 9 for row 15. SPACE goes round, so the three printer types are back
    // at '0' after three presses and a toggle is back after two.
    const Case cases[] = {
        {'0', 2, 0, '0', 9, u8" ＦＭシリーズ "},       {'0', 2, 1, '1', 9, u8" ＰＣ－ＰＲシリーズ "},
        {'0', 2, 2, '2', 9, u8" ＥＳＣ／Ｐシリーズ "}, {'0', 2, 3, '0', 9, u8" ＦＭシリーズ "},
        {' ', 0, 1, '*', 7, u8" 定義ファイル "},       {' ', 5, 2, ' ', 11, u8" Ｊ Ｓ Ｔ "},
        {'*', 9, 1, ' ', 15, u8" 更 新 毎 "},
    };
    for (const Case& c : cases) {
        char byte = c.byte;
        for (int i = 0; i < c.presses; ++i) key(KEY_SPACE);
        key(KEY_RETURN);
        EXPECT_EQ(choose_setting(byte, c.first, SETTING_CHOICES), KEY_RETURN);
        EXPECT_EQ(byte, c.after) << c.presses;
        const std::string shown = s8(c.shown);
        // Labels differ in length, so only the part of the 46 cells that the expected label covers
        // is compared.
        EXPECT_EQ(s8(hc.text_at(c.row, 34, 46)).substr(0, shown.size()), shown);
        EXPECT_EQ(hc.attr_at(c.row, 34), 0x81);
        // Row 24 must be blank again once the choice is left.
        EXPECT_EQ(s8(hc.row_text(24)), std::string(80, ' '));
    }
}

TEST_F(SettingsScreenTest, BandMemoryLosesItsLeadingBlanksAndTheLastFieldStores) {
    key(KEY_ARROW_UP);  // before the first field: the last band memory
    type_text("  7 ");  // the field is full: past the last field, the screen is left
    EXPECT_EQ(settings_screen(settings()), 0);
    EXPECT_TRUE(noticed(STORED));
    EXPECT_EQ(settings().band_memory(8), "7   ");
    EXPECT_EQ(reloaded().band_memory(8), "7   ");
}

TEST_F(SettingsScreenTest, HelpInTheLogListFieldOffersTheDefinitionFiles) {
    touch(dir.file("A.CFG"));
    touch(dir.file("b.cfg"));
    touch(dir.file("C.QSL"));
    snapshot_when([this] { return s8(hc.text_at(16, 5, 3)) == "<< "; });
    down(17);  // to the log-list definition
    key(KEY_HELP_KEY);
    key(KEY_ARROW_RIGHT);
    key(KEY_RETURN);
    key(KEY_ARROW_UP);  // HELP went on to the next field: back to the name
    type_text("ZZZ");   // no such file: the chooser comes up by itself
    key(KEY_RETURN);
    key(KEY_ESC);  // ... and leaving it keeps the name
    key(KEY_F1);
    EXPECT_EQ(settings_screen(settings()), 0);

    ASSERT_TRUE(shot);
    EXPECT_EQ(shot_text(16, 5, 6 + static_cast<int>(dir.path().size()) + 6), "<< " + dir.path() + "/*.CFG >>");
    EXPECT_EQ(shot_text(17, 5, 12), "A       .CFG");
    EXPECT_EQ(shot_attr(17, 5), 0xA5);
    EXPECT_EQ(shot_text(17, 20, 12), "b       .CFG");
    EXPECT_EQ(shot_text(17, 35, 12), std::string(12, ' '));
    EXPECT_EQ(reloaded().log_list_definition, "ZZZ");
}

TEST_F(SettingsScreenTest, ChosenLogListNameIsStored) {
    touch(dir.file("A.CFG"));
    touch(dir.file("B.CFG"));
    down(17);
    key(KEY_HELP_KEY);
    key(KEY_ARROW_RIGHT);
    key(KEY_RETURN);
    key(KEY_F1);  // the field shows B now and B exists
    EXPECT_EQ(settings_screen(settings()), 0);
    EXPECT_EQ(reloaded().log_list_definition, "B");
}

TEST_F(SettingsScreenTest, SecondScreenShowsTheFormAndItsValues) {
    set_field_text(settings().remarks, sf::REMARKS1_DEFAULT, "TNX");
    snapshot_when([] { return true; });
    hc.push_idle();  // the first field flushes the type-ahead; then the screen waits
    key(KEY_ESC);
    settings_screen_2(settings(), false);
    ASSERT_TRUE(shot);
    const struct {
        int row, col;
        const char8_t* text;
    } rows[] = {
        {3, 8, u8"QSLｶｰﾄﾞ定義ﾌｧｲﾙ =>         .QSL   <== [PF12]で一覧"},
        {5, 8, u8"作業ドライブ => C:\\"},
        {5, 30, u8"テキストファイル出力 =>  C:"},
        {7, 8, u8"f･12TNX QSO;       "},
        {9, 52, u8"f･17;              "},
        {2, 5, u8"┌"},
        {15, 73, u8"┘"},
        {17, 6, u8"REMARKS１ =>TNX"},
        {20, 26, u8"データ入力時の編集項目"},
        {21, 6, u8"DATE(*)  TIME(*)   HIS(*)   MY (*)  FREQ(*)  MODE(*)  CODE(*)   G･L(*)"},
        {22, 6, u8"NAME(*)   QTH(*)   QSL(*)  RMK1(*)  RMK2(*)  SEND(*)   RCV(*)"},
    };
    for (const auto& r : rows) EXPECT_TRUE(shows(r.row, r.col, r.text)) << r.row << "," << r.col;
    const struct {
        int row, col;
        std::uint8_t attr;
    } attrs[] = {
        {3, 8, 0xC1},
        {3, 27, 0xE1},
        {7, 12, 0xE1},
        {22, 65, 0xE1},
    };
    for (const auto& c : attrs) EXPECT_EQ(shot_attr(c.row, c.col), c.attr) << c.row << "," << c.col;
    EXPECT_EQ(shot_text(1, 68, 12), std::string(12, ' '));
}

TEST_F(SettingsScreenTest, SecondScreenStoresEditItemsAndRemarks) {
    touch(dir.file("STD.QSL"));
    type_text("STD");
    key(KEY_ARROW_UP);  // before the first field: the last, RCV
    type_text(" ");     // RCV off; past the last field the screen is left
    settings_screen_2(settings(), false);
    EXPECT_TRUE(noticed(STORED));
    EXPECT_FALSE(settings().edit_item(14));
    EXPECT_EQ(settings().edit_item_flags[14], ' ');

    const Settings& s = reloaded();
    EXPECT_EQ(s.edit_items(), 0x3FFF);
    EXPECT_EQ(s.qsl_definition, "STD");
}

TEST_F(SettingsScreenTest, MenuLetterKRunsTheScreensAndRenewsTheTitleCall) {
    AppState state;
    state.run.settings = settings();  // as start-up loaded them
    state.dispatch = default_dispatch_table();
    ASSERT_TRUE(state.dispatch.at('K'));
    key(KEY_ARROW_DOWN);
    type_text("CW ");  // mode, then on to the report
    down(2);           // to MY CALL
    type_text("JA1ZZZ");
    key(KEY_F1);
    state.dispatch.at('K')(state);
    EXPECT_EQ(state.my_call, "JA1ZZZ" + std::string(12, ' '));
    EXPECT_EQ(state.run.settings.default_mode(), "CW ");  // what the entry screen proposes
    EXPECT_EQ(reloaded().my_call(), "JA1ZZZ" + std::string(12, ' '));
}

TEST(SettingsChooserPattern, ControlBytesAreShownAsQuestionMarksAndLongPathsKeepTheirTail) {
    // An escape byte sent to a terminal would start a control sequence. One question mark takes
    // its place, so the length stays the same.
    EXPECT_EQ(shown_pattern("/data/\x1b[2J/*.CFG"), "/data/?[2J/*.CFG");
    const std::string long_path = "/" + std::string(80, 'x') + "/*.QSL";
    const std::string shown = shown_pattern(long_path);
    // The 87 bytes are cut to "..." and the last 64. With "<< " and " >>" around them, starting at
    // column 5, the heading ends at column 77.
    EXPECT_EQ(shown.size(), 67u);
    EXPECT_EQ(shown.substr(0, 3), "...");
    EXPECT_EQ(shown.substr(shown.size() - 6), "/*.QSL");
    // A double-byte character across the cut is dropped whole, never split.
    std::string kanji;
    // Forty pairs are 80 bytes, 88 with the rest. The last 64 would be the 7 of "/x*.CFG" and 57
    // of the pairs, an odd number that starts on a trail byte; dropping that byte leaves 28 whole
    // pairs.
    for (int i = 0; i < 40; ++i) kanji += "\x8A\xBF";                // 漢
    const std::string cut = shown_pattern("/" + kanji + "/x*.CFG");  // the plain cut falls on a trail byte
    EXPECT_EQ((cut.size() - 3 - 7) % 2, 0u);                         // "..." then whole pairs, then "/x*.CFG"
    EXPECT_EQ(static_cast<unsigned char>(cut[3]), 0x8A);
}
