// edit_text: free text with double-width (Shift-JIS) characters and the user's function-key
// strings. A double-width character always lies wholly inside the field: one whose second
// half would fall past the last byte is refused, and a first half left in the last byte (by
// shifting or by text read from a file) becomes a blank.
#include <string>

#include "console/field_editor.h"
#include "console/field_editor_input.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

using namespace field_editor_detail;

namespace {

int function_key_index(KeyCode key) {
    for (int i = 0; i < FUNCTION_KEY_STRING_COUNT; ++i)
        if (FUNCTION_KEY_CODES[i] == key) return i;
    return -1;
}

// A function-key string as it may enter a field: what the settings file holds below 0x20 and
// broken Shift-JIS become blanks.
std::string insertable_string(const std::string& s) {
    std::string out = s;
    std::vector<ByteClass> cls = classify(out);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = static_cast<std::uint8_t>(out[i]);
        if (cls[i] != ByteClass::Single) continue;
        if (b < 0x20 || b == 0x7F || !is_single_byte_char(b)) out[i] = ' ';
    }
    return out;
}

class TextField {
public:
    TextField(std::string& copy, int insert_mode)
        : text_(copy), width_(static_cast<int>(copy.size())), insert_(insert_mode == INSERT_MODE_INSERT) {}

    int width() const { return width_; }
    void set_insert(bool on) { insert_ = on; }

    // A first half in the last byte has no room for its second half.
    void blank_cut_character() {
        if (width_ == 0) return;
        auto last = static_cast<std::uint8_t>(text_[width_ - 1]);
        if (is_lead_byte(last) && classify(text_)[width_ - 1] == ByteClass::Single) text_[width_ - 1] = ' ';
    }

    // The byte length of the character at pos (1 or 2).
    int char_length(int pos) const { return classify(text_)[pos] == ByteClass::FirstHalf ? 2 : 1; }

    // The start of the character that holds pos.
    int char_start(int pos) const {
        if (pos > 0 && pos < width_ && classify(text_)[pos] == ByteClass::SecondHalf) return pos - 1;
        return pos;
    }

    void erase(int pos, int n) {
        text_.erase(pos, n);
        text_.append(n, ' ');
    }

    void clear() { text_.assign(width_, ' '); }

    // One single-byte character at pos; returns the new cursor.
    int put_single(int pos, char c) {
        if (insert_) {
            text_.insert(text_.begin() + pos, c);
            text_.pop_back();
        } else {
            if (classify(text_)[pos] == ByteClass::FirstHalf) text_[pos + 1] = ' ';
            text_[pos] = c;
        }
        return pos + 1;
    }

    // One double-width character at pos (pos + 1 < width); returns the new cursor.
    int put_pair(int pos, char lead, char trail) {
        if (insert_) {
            text_.insert(pos, {lead, trail});
            text_.resize(width_);
        } else {
            std::vector<ByteClass> cls = classify(text_);
            // The place of the second half may hold the first half of the next character.
            if (cls[pos] != ByteClass::FirstHalf && cls[pos + 1] == ByteClass::FirstHalf) text_[pos + 2] = ' ';
            text_[pos] = lead;
            text_[pos + 1] = trail;
        }
        return pos + 2;
    }

    // A function-key string at pos, shifted or overwritten within the field's own width;
    // returns the new cursor.
    int put_string(int pos, const std::string& s) {
        std::string piece = insertable_string(s).substr(0, width_ - pos);
        if (!piece.empty() && classify(piece).back() == ByteClass::Single &&
            is_lead_byte(static_cast<std::uint8_t>(piece.back())))
            piece.back() = ' ';  // its second half did not fit
        std::vector<ByteClass> before = classify(text_);
        if (insert_) {
            text_.insert(pos, piece);
            text_.resize(width_);
        } else {
            text_.replace(pos, piece.size(), piece);
        }
        int cursor = pos + static_cast<int>(piece.size());
        if (!insert_ && cursor < width_ && before[cursor] == ByteClass::SecondHalf) text_[cursor] = ' ';
        return cursor;
    }

private:
    std::string& text_;
    int width_;
    bool insert_;
};

}  // namespace

KeyCode edit_text(std::uint16_t column_word, std::uint16_t row_word, std::string& text) {
    const int column = column_word & 0xFF;
    const int prefix = column_word >> 8;
    const int row = row_word & 0xFF;
    const bool strings_on = (row_word >> 8) != 0;
    const std::uint16_t pos_word = position_word(row);

    FieldEditorState& st = field_editor_state();
    set_default_attribute(ATTR_NORMAL);
    std::string copy = text;
    TextField field(copy, st.insert_mode);
    const int width = field.width();
    draw_field(column, pos_word, copy);
    flush_keys();

    int cursor = st.edit_start_position;
    st.edit_start_position = 0;
    if (cursor == -1) cursor = width - 1;
    if (cursor < 0) cursor = 0;
    // On a double-width character the cursor stands on its first byte.
    cursor = field.char_start(cursor);

    KeyInput input(strings_on ? ShiftGuide::FunctionStrings : ShiftGuide::None);
    KeyCode key = KEY_RETURN;
    for (;;) {
        field.blank_cut_character();
        if (cursor >= width || cursor < 0) break;
        draw_field(column, pos_word, copy);
        set_cursor(column + cursor, row);
        show_cursor(st.insert_mode);
        key = input.next();
        show_cursor(0);
        field.set_insert(st.insert_mode == INSERT_MODE_INSERT);

        if (strings_on && shift_held() && function_key_index(key) >= 0) {
            cursor = field.put_string(cursor, st.function_key_strings[function_key_index(key)]);
            continue;
        }

        if (is_control(key)) {
            bool ends = false;
            switch (key) {
                case KEY_CTRL_A: cursor = 0; break;
                case KEY_CTRL_F: cursor = field.char_start(width - 1); break;
                case KEY_ARROW_RIGHT: cursor += field.char_length(cursor); break;
                case KEY_ARROW_LEFT: cursor = cursor == 0 ? -1 : field.char_start(cursor - 1); break;
                case KEY_DEL: field.erase(cursor, field.char_length(cursor)); break;
                case KEY_BS:
                    if (cursor == 0) {
                        ends = true;
                    } else {
                        int start = field.char_start(cursor - 1);
                        field.erase(start, cursor - start);
                        cursor = start;
                    }
                    break;
                case KEY_INS:
                    st.insert_mode = st.insert_mode == INSERT_MODE_INSERT ? INSERT_MODE_OVERWRITE : INSERT_MODE_INSERT;
                    break;
                default: ends = true; break;
            }
            if (!ends) continue;
            // SHIFT+ESC empties the field and editing goes on.
            if (key == KEY_ESC && shift_held()) {
                field.clear();
                cursor = 0;
                continue;
            }
            break;
        }

        auto byte = static_cast<std::uint8_t>(key);
        if (is_lead_byte(byte)) {
            if (cursor < prefix) {
                input.drop_trail_byte();  // the leading positions take single bytes only
                continue;
            }
            std::optional<std::uint8_t> trail = input.take_trail_byte();
            // A character whose second half would fall outside the field is refused.
            if (!trail || cursor + 1 >= width) continue;
            cursor = field.put_pair(cursor, static_cast<char>(byte), static_cast<char>(*trail));
            continue;
        }
        KeyCode typed = cursor < prefix ? translate_key(key) : key;
        if (!is_single_byte_char(typed)) continue;
        cursor = field.put_single(cursor, static_cast<char>(typed));
    }

    if (key != KEY_ESC) text = copy;
    draw_field(column, pos_word, text);
    if (strings_on) input.restore_guide();
    return with_shift_flag(cursor >= width && key != KEY_ARROW_RIGHT ? KEY_RETURN : key);
}

}  // namespace tarnik
