/*
 * Draws the candidates in a box over the screen and runs a key loop until one is taken or the list
 * is left. The result is an index into the caller's vector, not a copy of the entry, so the vector
 * must stay unchanged while that index is in use.
 */
#include "entry/prefix_check.h"

#include <algorithm>
#include <string>

#include "console/boxes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "entry/code_window_text.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_CANDIDATE_BOX = palette::RED;
constexpr std::uint8_t ATTR_CANDIDATE = palette::WHITE;
constexpr std::uint8_t ATTR_HIGHLIGHT = palette::CYAN_REVERSE;
constexpr int FIRST_ROW = 3, LIST_COLUMN = 23;

void draw_candidate(int row, const DxCandidate& c, std::uint8_t attr) {
    const std::string prefix = window_text({c.prefix.data(), c.prefix.size()}, 3);
    // A deleted entity says so at the end of its name.
    const bool deleted = is_deleted_dx_code(c.code.data());
    // Both forms fill 28 cells: 22 of name plus 6 for the mark, or 28 of name, so the code column
    // stays aligned.
    const std::string qth = deleted ? window_text({c.qth.data(), c.qth.size()}, 22) + "[削除]"
                                    : window_text({c.qth.data(), c.qth.size()}, 28);
    const std::string code = window_text({c.code.data(), c.code.size()}, 6);
    put_textf(LIST_COLUMN, position_word(row, attr), " %s   %s   %s ", prefix.c_str(), qth.c_str(), code.c_str());
}

}  // namespace

std::optional<std::size_t> choose_dx_candidate(const std::vector<DxCandidate>& candidates, bool& escaped) {
    escaped = false;
    // The loop below needs at least one entry: it reads candidates[0] at once, and count - 1 would
    // wrap around on zero.
    if (candidates.empty()) return std::nullopt;
    // The screen holds rows 3-23.
    const std::size_t count = std::min(candidates.size(), DX_CANDIDATES_MAX);
    // Three candidates give last row 5, with the frame's lower edge on row 6.
    const int last_row = FIRST_ROW + static_cast<int>(count) - 1;

    SavedArea saved(20, 1, 72, 24);
    draw_box(22, FIRST_ROW - 1, 69, last_row + 1, BOX_ROUNDED, ATTR_CANDIDATE_BOX);
    draw_box(23, FIRST_ROW, 68, last_row, BOX_ERASE, 0);
    for (std::size_t i = 0; i < count; ++i)
        draw_candidate(FIRST_ROW + static_cast<int>(i), candidates[i], ATTR_CANDIDATE);

    std::size_t current = 0;
    for (;;) {
        const int row = FIRST_ROW + static_cast<int>(current);
        draw_candidate(row, candidates[current], ATTR_HIGHLIGHT);
        const KeyCode key = read_key();
        // The highlight is removed before the key is acted on, while row and current still name
        // the same line.
        draw_candidate(row, candidates[current], ATTR_CANDIDATE);
        switch (key) {
            // The test for 0 comes first because current is unsigned and cannot go below it.
            case KEY_ARROW_UP: current = current == 0 ? count - 1 : current - 1; break;
            case KEY_ARROW_DOWN: current = current + 1 == count ? 0 : current + 1; break;
            case KEY_RETURN: return current;
            case KEY_ESC: escaped = true; return std::nullopt;
            // Leaving escaped false is what lets the caller tell this exit from ESC.
            default: return std::nullopt;
        }
    }
}

}  // namespace tarnik
