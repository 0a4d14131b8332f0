#include "app/record_form.h"

#include <cstdio>
#include <string_view>
#include <initializer_list>

#include "app/app_state.h"
#include "console/screen.h"
#include "platform/file.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_FORM = 0xA1;
constexpr std::uint8_t ATTR_STATUS = 0xC1;

// Second bytes of the two-cell ruled-line characters 0x86xx.
enum Rule : unsigned char {
    THIN_H = 0xA2,        // ─
    THICK_H = 0xA3,       // ━
    THIN_V = 0xA4,        // │
    THICK_V = 0xA5,       // ┃
    THICK_TL = 0xB1,      // ┏
    THICK_TR = 0xB5,      // ┓
    THICK_BL = 0xB9,      // ┗
    THICK_BR = 0xBD,      // ┛
    LEFT_THIN_T = 0xC2,   // ┠
    LEFT_THICK_T = 0xC5,  // ┣
    RIGHT_THIN_T = 0xCA,  // ┨
    RIGHT_THICK_T = 0xCD, // ┫
    DOWN_THIN_T = 0xCE,   // ┬
    DOWN_THICK_T = 0xD1,  // ┯
    UP_THIN_T = 0xD6,     // ┴
    UP_THICK_T = 0xD9,    // ┷
    CROSS_THIN = 0xDE,    // ┼
    CROSS_THICK = 0xE1,   // ┿
};

// A row of the form: one byte per cell, so a column is a byte offset plus one.
class FormRow {
public:
    explicit FormRow(int fill) {
        if (fill) {
            for (int col = 1; col < 80; col += 2) rule(col, static_cast<unsigned char>(fill));
        }
    }
    FormRow& rule(int col, unsigned char second) {
        bytes_[static_cast<std::size_t>(col - 1)] = '\x86';
        bytes_[static_cast<std::size_t>(col)] = static_cast<char>(second);
        return *this;
    }
    FormRow& rules(std::initializer_list<int> cols, unsigned char second) {
        for (int c : cols) rule(c, second);
        return *this;
    }
    FormRow& text(int col, const char* t) {
        for (std::size_t i = 0; t[i]; ++i) bytes_[static_cast<std::size_t>(col - 1) + i] = t[i];
        return *this;
    }
    const std::string& str() const { return bytes_; }
private:
    std::string bytes_ = std::string(80, ' ');
};

}  // namespace

std::string record_form_row(int row) {
    switch (row) {
        case 5:
            return FormRow(THICK_H).rule(1, THICK_TL).rules({15, 33, 45, 63}, DOWN_THICK_T)
                .rule(79, THICK_TR).str();
        case 6:
            return FormRow(0).rules({1, 79}, THICK_V).rules({15, 33, 45, 63}, THIN_V)
                .text(3, " CALLSIGN   ").text(17, "  DATE     TIME ").text(35, " HIS   MY ")
                .text(47, "  FREQ      MODE").text(65, " CODE    G･L  ").str();
        case 7:
            return FormRow(THIN_H).rule(1, LEFT_THIN_T).rules({15, 33, 45, 63}, CROSS_THIN)
                .rules({25, 39, 57, 71}, DOWN_THIN_T).rule(79, RIGHT_THIN_T).str();
        case 8:
            return FormRow(0).rules({1, 79}, THICK_V)
                .rules({15, 25, 33, 39, 45, 57, 63, 71}, THIN_V)
                .text(11, "/").text(19, "-").text(22, "-").text(29, ":").text(54, "MHz").str();
        case 9:
            return FormRow(THICK_H).rule(1, LEFT_THICK_T).rules({15, 71}, CROSS_THICK)
                .rules({25, 33, 39, 45, 57, 63}, UP_THICK_T).rules({29, 41}, DOWN_THICK_T)
                .rule(79, RIGHT_THICK_T).str();
        case 10:
            return FormRow(0).rules({1, 79}, THICK_V).rules({15, 29, 41, 71}, THIN_V)
                .text(3, " HIS NAME =>").text(31, " ＱＴＨ =>").text(73, "QSL . ").str();
        case 11:
            return FormRow(THIN_H).rule(1, LEFT_THIN_T).rules({15, 71}, CROSS_THIN)
                .rules({29, 41}, UP_THIN_T).rule(79, RIGHT_THIN_T).str();
        case 12:
            return FormRow(0).rules({1, 79}, THICK_V).rules({15, 71}, THIN_V)
                .text(3, "REMARKS１ =>").text(73, "SEND. ").str();
        case 13:
            return FormRow(0).rules({1, 79}, THICK_V).rules({15, 71}, THIN_V)
                .text(3, "REMARKS２ =>").text(73, "RCV . ").str();
        case 14:
            return FormRow(THICK_H).rule(1, THICK_BL).rules({15, 71}, UP_THICK_T)
                .rule(79, THICK_BR).str();
        default:
            return std::string(80, ' ');
    }
}

bool show_status_line(long record_count, std::uint64_t free_bytes) {
    clear_row(15);
    char line[190];
    int len = std::snprintf(line, sizeof line, "レコード件数 %ld件%12sディスク容量 %ldKﾊﾞｲﾄ",
                            record_count, "", static_cast<long>(free_bytes / 1024));
    if (len < 0) len = 0;
    if (len > 80) len = 80;
    const int column = len >= 78 ? 1 : (80 - len) / 2;
    put_text(column, position_word(15, ATTR_STATUS), std::string_view(line, static_cast<std::size_t>(len)));
    return free_bytes > LOW_DISK_BYTES;
}

std::uint64_t data_drive_free_bytes(const AppState& state) {
    std::uint64_t bytes = 0;
    if (platform::vfs().free_space(state.paths.qso_table, bytes) != 0) return 0;
    return bytes;
}

bool draw_record_form(const AppState& state) {
    clear_rows(2, 3);
    put_text(1, position_word(4, ATTR_FORM), " No              ");
    for (int row = 5; row <= 14; ++row) put_text(1, position_word(row, ATTR_FORM), record_form_row(row));
    return show_status_line(state.record_count, data_drive_free_bytes(state));
}

}  // namespace tarnik
