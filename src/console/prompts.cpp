/*
 * Runs every waiting pop-up through one helper, with_pop_up, and the public functions differ only
 * in the wait they hand it. The cells are saved before the first drawing, and the answer is held
 * until the box has ended as box.end says.
 */
#include "console/prompts.h"

#include "console/boxes.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

const char* const PRESS_ANY_KEY = "どれかキーを押してください";

void draw_pop_up(const PopUp& box) {
    draw_box(box.left, box.top, box.right, box.bottom, box.kind, box.attr);
    // A difference of 2 is the least that leaves an interior: columns 10 to 12 leave column 11.
    if (box.erase_interior && box.right - box.left >= 2 && box.bottom - box.top >= 2)
        draw_box(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, BOX_ERASE, 0);
    for (const PopUpLine& line : box.lines) put_text(line.column, position_word(line.row, line.attr), line.text);
}

namespace {

// Shows the box over saved cells, runs the wait, then ends the box as it asks.
template <typename Wait>
auto with_pop_up(const PopUp& box, Wait wait) {
    // Must come before draw_pop_up, or the box itself would be saved. If the wait throws, the
    // destructor restores the area.
    SavedArea saved(box.left, box.top, box.right, box.bottom);
    draw_pop_up(box);
    auto result = wait();
    switch (box.end) {
        case PopUpEnd::Restore: saved.restore(); break;
        case PopUpEnd::Erase:
            saved.dismiss();
            draw_box(box.left, box.top, box.right, box.bottom, BOX_ERASE, 0);
            break;
        case PopUpEnd::Leave: saved.dismiss(); break;
    }
    return result;
}

}  // namespace

KeyCode ask_key(const PopUp& box) {
    return with_pop_up(box, [] { return read_key_translated(-1); });
}

bool ask_yes_no(const PopUp& box, bool return_means_yes) {
    KeyCode k = ask_key(box);
    return k == 'Y' || (return_means_yes && k == KEY_RETURN);
}

KeyCode notice_until_key(const PopUp& box) {
    return with_pop_up(box, [] { return flush_and_read_key(); });
}

void notice_for_seconds(const PopUp& box, int seconds) {
    with_pop_up(box, [seconds] {
        pause_seconds(seconds);
        flush_keys();
        // with_pop_up stores the result, so the wait has to return a value.
        return 0;
    });
}

}  // namespace tarnik
