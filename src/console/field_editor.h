// The three field editors every screen types into: fixed-width fields edited in place on the
// screen, each returning the key that ended editing so that the calling screen decides where
// to go next.
//
//   edit_fixed     codes and numbers, one mask character per position
//   edit_template  dates and times shown through a template with literal separators
//   edit_text      free text with double-width characters and the user's function-key strings
//
// The field text is the caller's: a std::string whose size, or a NUL-terminated byte string
// whose length at the call, is the field's width, which never changes. The editors work on a private copy and write it back unless
// editing ended with ESC. The result has KEY_SHIFT_FLAG (0x100) added when SHIFT was held with
// the key that ended editing.
//
// Mask characters: "9" a digit; "#" a digit, blank, "+" or "."; "!" any single-byte character.
// In edit_fixed any other mask character also takes any single-byte character; in edit_template
// it is a literal shown on screen and skipped by the cursor.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/keyboard.h"

namespace tarnik {

constexpr int INSERT_MODE_OVERWRITE = 1;
constexpr int INSERT_MODE_INSERT = 2;

// edit_fixed's mode (bits 8-15 of its column word).
constexpr int FIXED_MODE_ENDS_AT_WIDTH = 0;  // filling the last position ends editing as Return
constexpr int FIXED_MODE_STAY = 1;           // typing in the last position keeps the cursor there
constexpr int FIXED_MODE_CODE_GUIDE = 2;     // as 1, plus the code-kind guide; INS ends editing

constexpr int FUNCTION_KEY_STRING_COUNT = 10;
constexpr std::size_t FUNCTION_KEY_STRING_MAX = 15;  // bytes of one string (16-byte slots)

// Shared by all editors and kept between calls.
struct FieldEditorState {
    // 1 overwrite, 2 insert: toggled by INS in edit_fixed and edit_text; also the cursor shape.
    int insert_mode = INSERT_MODE_OVERWRITE;
    // Where the next editor starts: a byte position, or -1 for the last character. Every
    // editor resets it to 0 when it starts, so it applies to the next call only.
    int edit_start_position = 0;
    // The texts SHIFT+f･1 .. SHIFT+f･10 insert in text fields; text 0 is the system's name.
    std::array<std::string, FUNCTION_KEY_STRING_COUNT> function_key_strings{"Kolvo TARNIK"};
};

FieldEditorState& field_editor_state();
// Back to the start-of-run state (tests, and a fresh console).
void reset_field_editor_state();

// Stores one function-key string (index 0-9) as the settings loaded it: at most 15 bytes, cut
// at a NUL.
void set_function_key_string(int index, std::string_view text);

// Column word: bits 0-7 column, bits 8-15 mode (FIXED_MODE_*). Position word: row in bits 0-7,
// attribute in bits 8-15 (0: the default attribute).
KeyCode edit_fixed(std::uint16_t column_word, std::uint16_t pos_word, const char* mask, std::string& text);
// The template is drawn in the default attribute; only the row of the position word is used.
KeyCode edit_template(int column, std::uint16_t pos_word, const char* mask, std::string& text);
// Column word: bits 0-7 column, bits 8-15 the number of leading positions that take only
// single-byte characters (upper-cased, katakana read as the Latin key). Row word: bits 0-7 row,
// bits 8-15 non-zero switches the function-key strings on.
KeyCode edit_text(std::uint16_t column_word, std::uint16_t row_word, std::string& text);

// The same on the caller's NUL-terminated field (its length is the width).
KeyCode edit_fixed(std::uint16_t column_word, std::uint16_t pos_word, const char* mask, char* text);
KeyCode edit_template(int column, std::uint16_t pos_word, const char* mask, char* text);
KeyCode edit_text(std::uint16_t column_word, std::uint16_t row_word, char* text);

// The function-key guides on row 25 that the editors switch between.
void show_default_key_labels();
void show_code_kind_labels();
void show_function_string_labels();

}  // namespace tarnik
