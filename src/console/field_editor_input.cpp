/*
 * Supplies the field editors with keys, byte classes and drawing, and draws the key guides on row
 * 25. An editor takes its keys through KeyInput, which also swaps the guide when the SHIFT state
 * of the incoming keys changes and holds back one key read ahead. The function-key strings live in
 * the run's shared state, where the setter stores them and the guide reads them.
 */
#include "console/field_editor_input.h"

#include <algorithm>
#include <cstring>

#include "console/console_state.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/palette.h"

namespace tarnik {

namespace {

// Row 25 columns of the guides for f･1 .. f･10.
constexpr int LABEL_COLUMNS[FUNCTION_KEY_STRING_COUNT] = {1, 8, 15, 22, 29, 37, 44, 51, 58, 65};
constexpr int LABEL_ROW = 25;
constexpr std::uint8_t ATTR_DEFAULT_LABEL = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_SHIFT_LABEL = palette::YELLOW_REVERSE;

const char* const DEFAULT_LABELS[FUNCTION_KEY_STRING_COUNT] = {
    " 登録 ", " CALL ", " TIME ", " HIS  ", " FREQ ", " CODE ", " G･L  ", " NAME ", " QTH  ", " RMKS ",
};
// Over f･6 .. f･10 only.
const char* const CODE_KIND_LABELS[5] = {"  市  ", "  郡  ", "  区  ", "  町  ", "  村  "};

}  // namespace

FieldEditorState& field_editor_state() { return console_run_state().field_editor; }

void reset_field_editor_state() { console_run_state().field_editor = FieldEditorState{}; }

void set_function_key_string(int index, std::string_view text) {
    if (index < 0 || index >= FUNCTION_KEY_STRING_COUNT) return;
    // Without a NUL, find() gives npos, so min() picks the 15-byte limit; a NUL at index 2 leaves
    // two bytes.
    text = text.substr(0, std::min(text.find('\0'), FUNCTION_KEY_STRING_MAX));
    field_editor_state().function_key_strings[index] = std::string(text);
}

void show_default_key_labels() {
    for (int i = 0; i < FUNCTION_KEY_STRING_COUNT; ++i)
        put_text(LABEL_COLUMNS[i], position_word(LABEL_ROW, ATTR_DEFAULT_LABEL), DEFAULT_LABELS[i]);
}

void show_code_kind_labels() {
    for (int i = 0; i < 5; ++i)
        put_text(LABEL_COLUMNS[5 + i], position_word(LABEL_ROW, ATTR_SHIFT_LABEL), CODE_KIND_LABELS[i]);
}

void show_function_string_labels() {
    using namespace field_editor_detail;
    for (int i = 0; i < FUNCTION_KEY_STRING_COUNT; ++i) {
        // The first six bytes of the string; what the settings file holds below 0x20 shows as a
        // blank, and a double-width character cut by the sixth byte is left out.
        std::string label = field_editor_state().function_key_strings[i].substr(0, 6);
        // Padding to six makes a short string blank out the rest of the label drawn there before.
        label.resize(6, ' ');
        std::vector<ByteClass> cls = classify(label);
        for (std::size_t b = 0; b < label.size(); ++b) {
            auto c = static_cast<std::uint8_t>(label[b]);
            // The classes come from the six bytes alone, so a lead byte in the last place has no
            // partner and counts as Single.
            bool cut = cls[b] == ByteClass::Single && is_lead_byte(c);
            if (c < 0x20 || c == 0x7F || cut) label[b] = ' ';
        }
        put_text(LABEL_COLUMNS[i], position_word(LABEL_ROW, ATTR_SHIFT_LABEL), label);
    }
}

namespace field_editor_detail {

bool mask_accepts(char mask, KeyCode key) {
    // Tested before the mask, so control codes and lead bytes are refused even by "!".
    if (!is_single_byte_char(key)) return false;
    switch (mask) {
        case '9': return key >= '0' && key <= '9';
        case '#': return (key >= '0' && key <= '9') || key == ' ' || key == '+' || key == '.';
        default: return true;  // "!" and any other mask character: any single-byte character
    }
}

std::vector<ByteClass> classify(const std::string& text) {
    std::vector<ByteClass> cls(text.size(), ByteClass::Single);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_lead_byte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size() &&
            is_trail_byte(static_cast<std::uint8_t>(text[i + 1]))) {
            cls[i] = ByteClass::FirstHalf;
            cls[i + 1] = ByteClass::SecondHalf;
            // Skips the second half, which may itself lie in the lead range: 83 83 41 is one pair
            // and a single, not a single and a pair.
            ++i;
        }
    }
    return cls;
}

KeyCode KeyInput::next() {
    KeyCode key;
    if (pending_) {
        key = *pending_;
        pending_.reset();
    } else {
        key = read_key();
    }
    // SHIFT on its own never reaches a terminal program: the guide follows the SHIFT state of
    // the keys as they come.
    if (guide_ != ShiftGuide::None && shift_held() != shifted_guide_shown_) {
        // Redrawn only when the state changes, so a run of shifted keys draws the guide once.
        shifted_guide_shown_ = shift_held();
        if (!shifted_guide_shown_) show_default_key_labels();
        else if (guide_ == ShiftGuide::CodeKinds) show_code_kind_labels();
        else show_function_string_labels();
    }
    return key;
}

// Call it right after next(), which leaves pending_ empty; there is room for one key, and a second
// would overwrite it.
void KeyInput::drop_trail_byte() {
    KeyCode key = read_key();
    // The cast keeps only the low byte, so a code such as 0x141 would pass as trail byte 0x41
    // without the range test.
    if (!is_trail_byte(static_cast<std::uint8_t>(key)) || key > 0xFF) pending_ = key;
}

std::optional<std::uint8_t> KeyInput::take_trail_byte() {
    KeyCode key = read_key();
    if (key <= 0xFF && is_trail_byte(static_cast<std::uint8_t>(key))) return static_cast<std::uint8_t>(key);
    pending_ = key;
    return std::nullopt;
}

void KeyInput::restore_guide() {
    show_default_key_labels();
    // Keeps the flag in step with the screen, so a later shifted key brings its guide back.
    shifted_guide_shown_ = false;
}

void draw_field(int column, std::uint16_t pos_word, const std::string& text) {
    std::string shown = text;
    for (char& c : shown) {
        auto b = static_cast<std::uint8_t>(c);
        if (b < 0x20 || b == 0x7F) c = ' ';
    }
    put_text(column, pos_word, shown);
}

// shift_held() tells of the last key accepted, so call this before reading another.
KeyCode with_shift_flag(KeyCode key) { return shift_held() ? static_cast<KeyCode>(key + KEY_SHIFT_FLAG) : key; }

// Writes no terminator: the caller's own NUL stays in place because the width is unchanged.
void write_back(char* text, const std::string& copy) { std::memcpy(text, copy.data(), copy.size()); }

}  // namespace field_editor_detail
}  // namespace tarnik
