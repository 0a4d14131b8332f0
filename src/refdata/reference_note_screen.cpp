// The loaders' notes on the console: a line at the cursor, or a row of the start-up screen
// from column 20.
#include "console/screen.h"
#include "refdata/reference_data.h"
#include "console/palette.h"

namespace tarnik {

namespace {
constexpr std::uint8_t ATTR_LOAD_NOTE = palette::CYAN;
}  // namespace

void show_reference_note(const ReferenceNote& note) {
    if (note.row == 0) console_write(note.text);
    else put_text(20, position_word(note.row, ATTR_LOAD_NOTE), note.text);
}

}  // namespace tarnik
