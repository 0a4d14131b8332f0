#include <gtest/gtest.h>

#include <array>

#include "console/key_codes.h"
#include "entry/qsl_received.h"
#include "record_browse_test_support.h"

namespace tarnik {
namespace {

using testing::BrowseTest;

TEST_F(BrowseTest, OneKeyMarksTheCardReceivedAtOnce) {
    struct Case {
        KeyCode key;
        bool shift;
        char mark;  // the RCV byte afterwards; it starts as "J"
    };
    const Case cases[] = {
        {'J', true, 'J'},     {KEY_INS, false, '*'},  // [f11]
        {' ', true, ' '},                             // SHIFT and a blank clear it
        {'q', true, 'Q'},                             // SHIFT (Alt on a terminal) with a small letter
        {'Q', false, 'J'},                            // a capital alone (CapsLock, stray typing) marks nothing
        {'q', false, 'J'},                            // a plain letter does nothing
        {0xCF, true, 'J'},                            // ﾏ typed in kana mode counts as its key's letter
        {KEY_INS, true, 'J'},                         // SHIFT+INS is no mark key
        {KEY_F1, false, 'J'},
    };
    const std::uint32_t n = add("JA1ABC");
    for (const Case& c : cases) {
        set_qsl_received_mark(tarnik::testing::test_run_context(), n, 'J');
        entry_state().first_changed_record = 0;
        key(c.key, c.shift);
        browse_until_waiting(BROWSE_BY_NUMBER, n);
        EXPECT_EQ(stored(n).qsl[2], c.mark) << c.key;
        const char shown[2] = {c.mark, 0};
        EXPECT_EQ(shown_text(13, 78, 1), std::u8string(reinterpret_cast<const char8_t*>(shown))) << c.key;
        if (c.mark != 'J') {
            EXPECT_EQ(entry_state().first_changed_record, n);
        }
    }
    // Only the mark byte was written.
    const QsoRecord r = stored(n);
    EXPECT_EQ(r.call_sign(), "JA1ABC ");
    EXPECT_EQ(std::string(r.qsl.data(), 2), "  ");
}

// The backup start number of settings record 4 goes down to a changed QSO, never up.
TEST_F(BrowseTest, ChangedQsosLowerTheBackupStartNumber) {
    tarnik::testing::test_settings() = Settings{};  // no settings file: the number is kept in the loaded record
    SettingsRecord& record4 = tarnik::testing::test_settings().backup;
    for (int i = 0; i < 5; ++i) add("JA1AA" + std::string(1, static_cast<char>('A' + i)));

    struct Case {
        std::uint32_t start;  // 0x20202020: a record never written (the first backup starts at 1)
        std::uint32_t changed;
        std::uint32_t after;
    };
    const Case cases[] = {{0x20202020, 4, 0x20202020}, {4, 2, 2}, {2, 2, 2}, {2, 5, 2}, {1, 3, 1}};
    for (const Case& c : cases) {
        if (c.start != 0x20202020) set_backup_start(record4.data(), c.start);
        set_qsl_received_mark(tarnik::testing::test_run_context(), c.changed, '*');
        EXPECT_EQ(backup_start_of(record4.data()), c.after) << c.start << " " << c.changed;
    }
    // Record offsets 7-10, little-endian (the image holds no deletion flag).
    set_backup_start(record4.data(), 0x01020304);
    EXPECT_EQ(record4[6], 0x04);
    EXPECT_EQ(record4[9], 0x01);
    EXPECT_EQ(record4[10], ' ');

    // A correction lowers it as well.
    set_backup_start(record4.data(), 5);
    key(KEY_F8);
    text("HANAKO");
    key(KEY_F1);
    key('Y');
    key(KEY_ESC);
    browse(BROWSE_BY_NUMBER, 3);
    EXPECT_EQ(backup_start_of(record4.data()), 3u);
}

}  // namespace
}  // namespace tarnik
