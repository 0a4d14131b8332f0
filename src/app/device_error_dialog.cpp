/*
 * Asks the operator what to do when a file operation meets a device error. The box goes over saved
 * cells, one key is read, and the answer is returned to the file layer. For a disk the text comes
 * from device_error_message, chosen by the DOS number of the error; another device gets a fixed
 * text and leaves by exception.
 */
#include "app/device_error_dialog.h"

#include <cstdio>

#include "app/run_state.h"
#include "console/boxes.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/prompts.h"
#include "console/screen.h"

namespace tarnik {

namespace {

// The box: columns 5-38 of rows 3-6; the cells of columns 4-39 are saved under it.
constexpr int BOX_LEFT = 5, BOX_TOP = 3, BOX_RIGHT = 38, BOX_BOTTOM = 6;
constexpr int SAVE_LEFT = 4, SAVE_RIGHT = 39;

}  // namespace

const char* device_error_message(int dos_code) {
    static const char* const MESSAGES[16] = {
        "書込み禁止のディスクです", "存在しないドライブです",   "ﾄﾞﾗｲﾌﾞの準備ができていません",
        "コマンドが無効です",       "データのＣＲＣエラーです", "ドライブリクエストの間違い",
        "シークエラーです",         "存在しないﾒﾃﾞｨｱ･ﾀｲﾌﾟです", "セクタが見つかりません",
        "ﾌﾟﾘﾝﾀ が用紙切れです",     "書込みに失敗しました",     "読込みに失敗しました",
        "一般的な ﾃﾞｨｽｸ 不良です",  "ﾊｰﾄﾞｳｪｱ の ｴﾗｰ です",      "ﾊｰﾄﾞｳｪｱ の ｴﾗｰ です",
        "ﾃﾞｨｽｸ の交換が不正です",
    };
    // The mask keeps the index inside the 16 entries for any int: 19 & 15 is 3, the fourth
    // message.
    return MESSAGES[dos_code & 0x0F];
}

platform::DeviceAnswer device_error_dialog(const platform::DeviceError& e) {
    // With no console there is nobody to ask, so the answer is given at once.
    if (!Console::exists()) return platform::DeviceAnswer::Fail;
    AreaBuffer cells;
    save_area(SAVE_LEFT, BOX_TOP, SAVE_RIGHT, BOX_BOTTOM, cells);
    draw_box(BOX_LEFT, BOX_TOP, BOX_RIGHT, BOX_BOTTOM, BOX_ROUNDED, ATTR_DEVICE_BOX);
    // Blanks rows 4 and 5, 32 cells each, so that old text does not show around the new.
    for (int row = BOX_TOP + 1; row < BOX_BOTTOM; ++row)
        put_text(BOX_LEFT + 1, position_word(row, ATTR_NORMAL), std::string(BOX_RIGHT - BOX_LEFT - 1, ' '));
    if (e.disk) {
        put_textf(7, position_word(4, ATTR_QUESTION_TEXT), "%c: %s", drive_letter_of(e.path),
                  device_error_message(platform::dos_device_error_code(e)));
    } else {
        put_text(9, position_word(4, ATTR_QUESTION_TEXT), "★   デバイスエラー   ★");
    }
    put_text(7, position_word(5, ATTR_QUESTION_TEXT), "[ESC]中止 ・ 他のキーで再試行\a");
    const KeyCode key = flush_and_read_key();
    if (!e.disk) throw platform::OperationAbandoned();
    restore_area(SAVE_LEFT, BOX_TOP, SAVE_RIGHT, BOX_BOTTOM, cells);
    return key == KEY_ESC ? platform::DeviceAnswer::Fail : platform::DeviceAnswer::Retry;
}

}  // namespace tarnik
