// What a screen shows while it pauses, and whether a message stands alone on its row.
//
//   testing::PauseScreens pauses(hc);        // every pause_seconds keeps the screen it shows
//   run_screen();
//   EXPECT_TRUE(pauses.any_row_is(21, row_with_only(26, u8"  ナンバーの指定が違います  ")));
//
// A message written over a longer text without clearing it leaves the text's ends beside
// it: `row_with_only` wants the row to hold the message at its column and blanks everywhere else.
#pragma once

#include <string>
#include <vector>

#include "support/headless_console.h"

namespace tarnik::testing {

// The row as it must read when it holds only `text` at `column` (its Shift-JIS bytes are
// the cells it takes).
inline std::u8string row_with_only(int column, std::u8string_view text) {
    const int width = static_cast<int>(sjis(text).size());
    std::u8string row(static_cast<std::size_t>(column - 1), u8' ');
    row += text;
    row += std::u8string(static_cast<std::size_t>(platform::SCREEN_COLS - (column - 1) - width), u8' ');
    return row;
}

inline std::u8string row_of(const platform::ScreenCells& s, int row) {
    return as_u8(cells_to_utf8(s, row, 1, platform::SCREEN_COLS));
}

// The screens shown during the pauses of a run (the first moment of each pause).
class PauseScreens {
public:
    explicit PauseScreens(HeadlessConsole& hc) : hc_(hc) {
        hc.console.sleep_ms = [this](int ms) {
            const platform::ScreenCells& now = hc_.screen();
            if (screens.empty() || screens.back().cells != now.cells) screens.push_back(now);
            hc_.clock.advance_seconds(ms / 1000.0);
        };
    }
    // Whether some pause showed `row` reading exactly `expected`.
    bool any_row_is(int row, const std::u8string& expected) const {
        for (const platform::ScreenCells& s : screens)
            if (row_of(s, row) == expected) return true;
        return false;
    }
    // The row as each pause showed it (for the failure message).
    std::string rows(int row) const {
        std::string out;
        for (const platform::ScreenCells& s : screens) {
            std::u8string r = row_of(s, row);
            out += "[" + std::string(r.begin(), r.end()) + "]\n";
        }
        return out;
    }
    std::vector<platform::ScreenCells> screens;

private:
    HeadlessConsole& hc_;
};

}  // namespace tarnik::testing
