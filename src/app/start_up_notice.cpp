/*
 * Builds the whole notice from a table of Shift-JIS lines, sends it in one write and takes a
 * single key as the answer; what follows a refusal is left to the caller.
 */
#include "app/start_up_notice.h"

#include <string>

#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

// The size comes from CAUTION_NOTICE_LINES, not from this list: dropping a line without lowering
// the constant leaves a null pointer that show_caution_notice would append.
const std::array<const char*, CAUTION_NOTICE_LINES> CAUTION_NOTICE = {
    "  ※ -V, -W, -E オプションについてお願い（Ver3.41i）※",
    " ",
    "  テキストデータを登録しておくと、コールサインを入力するだけで相手局の名前や",
    "ＱＴＨが表示されます。",
    "  しかし、次の理由により 1st-QSO の相手に対して表示された内容を読み上げるのは",
    "絶対にやめて下さい。あくまでもデータ入力補助のために設けた機能です。",
    "",
    "１．データの内容が正しいとは限りません。古いデータもあります。",
    "    「タルニクでは○○市と出ていますが、引っ越された",
    "    のですか？」や「タルニクの表示と違いますが移動運用ですか？」などと聞かない",
    "    で下さい。",
    "２．結婚、離婚、養子縁組等により、姓が変わっている場合もあり得ます。",
    "３．「はじめまして。△△市の○○さんですね！？」",
    "    と初めての相手に言われて、気持ちの良い人はいません。",
    "４．いきなり｢□□倶楽部の方ですね！？」",
    "    と言われても、相手はもう退会しているかもしれません。",
    "",
    "  このような運用をしている局を聞いたら、その方がタルニクをお使いでしたら、",
    "この文章を読むようご忠告お願いいたします。今後も Kolvo TARNIK が存続できるよう",
    "ご協力下さい。\a",
    "",
    "",
    "  以上、同意いただける方は、リターンキーを押してください。",
};

bool show_caution_notice() {
    std::string text = "\x1b[2J";
    for (const char* line : CAUTION_NOTICE) {
        text += line;
        text += "\r\n";
    }
    console_write(text);
    return flush_and_read_key() == KEY_RETURN;
}

}  // namespace tarnik
