// edit_fixed and edit_template, the two masked editors (single-byte characters only).
#include "console/field_editor.h"

#include <string>

#include "console/field_editor_input.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

using namespace field_editor_detail;

namespace {

bool is_placeholder(char c) { return c == '9' || c == '#' || c == '!'; }

// The template with each placeholder showing the next text byte, every literal itself.
std::string template_view(const std::string& mask, const std::string& text) {
    std::string shown;
    // Only placeholders use up text bytes: the mask 99-99 shows 1234 as 12-34, and a text that is
    // too short leaves blanks in the remaining placeholders.
    std::size_t next = 0;
    for (char m : mask) {
        if (is_placeholder(m)) shown.push_back(next < text.size() ? text[next++] : ' ');
        else shown.push_back(m);
    }
    return shown;
}

}  // namespace

KeyCode edit_fixed(std::uint16_t column_word, std::uint16_t pos_word, const char* mask, std::string& text) {
    // The word packs two values, the column in the low byte and the mode in the high byte: 0x0141
    // is column 65 in mode 1.
    const int column = column_word & 0xFF;
    int mode = column_word >> 8;
    // The entry form's CODE field asks for mode 1 at row 8, column 65 in the default attribute
    // and gets the code-kind guide.
    if (column == 65 && mode == FIXED_MODE_STAY && pos_word == 8) mode = FIXED_MODE_CODE_GUIDE;
    const std::string masks = mask ? mask : "";
    const int row = pos_word & 0xFF;

    FieldEditorState& st = field_editor_state();
    std::string copy(text);
    // The length on entry is the field width, and each edit keeps it: an insertion drops the last
    // byte, a deletion appends a blank.
    const int width = static_cast<int>(copy.size());
    int cursor = st.edit_start_position == -1 ? width - 1 : st.edit_start_position;
    // The start position serves one call only. Without this reset the next field would open at the
    // same place instead of its first character.
    st.edit_start_position = 0;
    set_default_attribute(ATTR_NORMAL);

    KeyInput input(mode == FIXED_MODE_CODE_GUIDE ? ShiftGuide::CodeKinds : ShiftGuide::None);
    KeyCode key = KEY_RETURN;
    for (;;) {
        // Stepping off either end leaves this loop with the arrow as the key: cursor is then -1 or
        // width. An empty field never enters it, and key stays KEY_RETURN.
        while (cursor >= 0 && cursor < width) {
            draw_field(column, pos_word, copy);
            set_cursor(column + cursor, row);
            show_cursor(st.insert_mode);
            key = input.next();
            show_cursor(0);

            if (!is_control(key)) {
                // No double-width characters here: a lead byte goes with its trail byte.
                if (is_lead_byte(static_cast<std::uint8_t>(key))) {
                    input.drop_trail_byte();
                    continue;
                }
                KeyCode typed = translate_key(key);
                // Positions beyond the end of the mask, or all of them when the mask is null, are
                // checked as '!'.
                char m = cursor < static_cast<int>(masks.size()) ? masks[cursor] : '!';
                if (!mask_accepts(m, typed)) continue;
                if (st.insert_mode == INSERT_MODE_INSERT) {
                    // Typing X at position 1 of ABC gives AXB: the rest moves right and the last
                    // character is lost.
                    copy.insert(copy.begin() + cursor, static_cast<char>(typed));
                    copy.pop_back();
                } else {
                    copy[cursor] = static_cast<char>(typed);
                }
                // After the last position, a field that ends at its width finishes as if RETURN
                // had been pressed, leaving cursor equal to width for the return statement to
                // test. In the other modes the cursor stays on the last character, which further
                // typing replaces.
                if (++cursor == width) {
                    if (mode == FIXED_MODE_ENDS_AT_WIDTH) {
                        key = KEY_RETURN;
                        break;
                    }
                    cursor = width - 1;
                }
                continue;
            }

            // A break inside the switch leaves only the switch, so this flag carries the decision
            // to end out to the loop.
            bool ends = false;
            switch (key) {
                case KEY_CTRL_A: cursor = 0; break;
                case KEY_ARROW_RIGHT: ++cursor; break;
                case KEY_CTRL_F: cursor = width - 1; break;
                case KEY_ARROW_LEFT: --cursor; break;
                case KEY_DEL:
                    // DEL at position 1 of ABC leaves AC and a blank, and the cursor stays where
                    // it is.
                    copy.erase(cursor, 1);
                    copy.push_back(' ');
                    break;
                case KEY_BS:
                    // With nothing to the left to delete, backspace ends the edit and is handed to
                    // the caller as the key.
                    if (cursor == 0) {
                        ends = true;
                    } else {
                        copy.erase(cursor - 1, 1);
                        copy.push_back(' ');
                        --cursor;
                    }
                    break;
                case KEY_INS:
                    // With the code guide INS is a result for the caller. Elsewhere it toggles the
                    // shared editor state, so the chosen mode carries over to the next field
                    // edited here.
                    if (mode == FIXED_MODE_CODE_GUIDE) ends = true;
                    else
                        st.insert_mode =
                            st.insert_mode == INSERT_MODE_INSERT ? INSERT_MODE_OVERWRITE : INSERT_MODE_INSERT;
                    break;
                default: ends = true; break;
            }
            if (ends) break;
        }
        // SHIFT+ESC empties the field and editing goes on.
        if (key == KEY_ESC && shift_held() && width > 0) {
            // Only the working copy is blanked, so a plain ESC afterwards still leaves the
            // caller's text as it was.
            copy.assign(width, ' ');
            cursor = 0;
            continue;
        }
        break;
    }

    if (mode == FIXED_MODE_CODE_GUIDE) input.restore_guide();
    // ESC drops the working copy; the redraw that follows then puts the original text back on the
    // screen.
    if (key != KEY_ESC) text = copy;
    draw_field(column, pos_word, text);
    // Filling a mode-0 field (or stepping past its end) never carries the SHIFT flag.
    return cursor != width ? with_shift_flag(key) : key;
}

// Two positions move together: pos counts text bytes and tpos template characters. They stay
// matched when the template starts and ends with a placeholder, has as many placeholders as the
// text has bytes, and never has two literals in a row, since a step skips one literal at most.
KeyCode edit_template(int column, std::uint16_t pos_word, const char* mask, std::string& text) {
    const std::string masks = mask ? mask : "";
    const int row = pos_word & 0xFF;
    // Out of range counts as no literal, so stepping past either end of the template does not move
    // tpos a second time.
    const auto on_literal = [&](int t) {
        return t >= 0 && t < static_cast<int>(masks.size()) && !is_placeholder(masks[t]);
    };

    FieldEditorState& st = field_editor_state();
    std::string copy(text);
    const int width = static_cast<int>(copy.size());
    const int last_template = static_cast<int>(masks.size()) - 1;
    int pos = 0;   // in the text
    int tpos = 0;  // in the template
    if (st.edit_start_position == -1) {
        pos = width - 1;
        tpos = last_template;
    }
    st.edit_start_position = 0;
    set_default_attribute(ATTR_NORMAL);

    KeyInput input(ShiftGuide::None);
    KeyCode key = KEY_RETURN;
    while (pos >= 0 && pos < width) {
        // Only the row is passed on, so the high byte of pos_word has no effect here, unlike in
        // edit_fixed.
        draw_field(column, position_word(row), template_view(masks, copy));
        set_cursor(column + tpos, row);
        show_cursor(INSERT_MODE_OVERWRITE);
        key = input.next();
        show_cursor(0);

        if (!is_control(key)) {
            if (is_lead_byte(static_cast<std::uint8_t>(key))) {
                input.drop_trail_byte();
                continue;
            }
            KeyCode typed = translate_key(key);
            char m = tpos >= 0 && tpos <= last_template && is_placeholder(masks[tpos]) ? masks[tpos] : '!';
            if (!mask_accepts(m, typed)) continue;
            // Typing replaces the character whatever the shared insert mode says, which is why the
            // overwrite cursor is shown above.
            copy[pos] = static_cast<char>(typed);
            ++pos;
            // In 99-99 the second digit moves tpos from 1 to 2, the hyphen, and on to 3, while pos
            // becomes 2.
            if (on_literal(++tpos)) ++tpos;
            continue;
        }
        bool ends = false;
        switch (key) {
            case KEY_ARROW_RIGHT:
                ++pos;
                if (on_literal(++tpos)) ++tpos;
                break;
            case KEY_ARROW_LEFT:
                --pos;
                // The same skip backwards: from 3, tpos goes to the hyphen at 2 and then to 1,
                // while pos goes from 2 to 1.
                if (on_literal(--tpos)) --tpos;
                break;
            case KEY_CTRL_A: pos = tpos = 0; break;
            case KEY_CTRL_F:
                pos = width - 1;
                tpos = last_template;
                break;
            // These two are swallowed, while backspace falls to the default and ends the edit.
            case KEY_DEL:
            case KEY_INS: break;
            default: ends = true; break;
        }
        if (ends) break;
    }

    if (key != KEY_ESC) text = copy;
    draw_field(column, position_word(row), template_view(masks, text));
    // Leaving by the right end counts as KEY_RETURN, whether by typing or by the right arrow.
    // Leaving by the left end returns the left arrow.
    return with_shift_flag(pos >= width && key != KEY_ARROW_LEFT ? KEY_RETURN : key);
}

// The caller's NUL-terminated field: its length is the width.
KeyCode edit_fixed(std::uint16_t column_word, std::uint16_t pos_word, const char* mask, char* text) {
    std::string field(text);
    KeyCode key = edit_fixed(column_word, pos_word, mask, field);
    // The editor keeps the length, so the field written back is as long as the one read. After ESC
    // it is the original text.
    write_back(text, field);
    return key;
}

KeyCode edit_template(int column, std::uint16_t pos_word, const char* mask, char* text) {
    std::string field(text);
    KeyCode key = edit_template(column, pos_word, mask, field);
    write_back(text, field);
    return key;
}

KeyCode edit_text(std::uint16_t column_word, std::uint16_t row_word, char* text) {
    std::string field(text);
    // field is a std::string, so this call picks the other overload and does not come back here.
    KeyCode key = edit_text(column_word, row_word, field);
    write_back(text, field);
    return key;
}

}  // namespace tarnik
