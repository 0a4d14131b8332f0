/*
 * Prepares the system's Shift-JIS texts for the plain terminal and supplies the usage text. The
 * string from usage_text is still Shift-JIS with CR LF line ends, so it has to pass through
 * write_system_text before a UTF-8 terminal can show it.
 */
#include "app/terminal_text.h"

#include "platform/plain_terminal.h"

namespace tarnik {

void write_system_text(std::FILE* out, std::string_view sjis) {
    std::string text = platform::terminal_utf8(sjis);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a CR directly before an LF is dropped: "A\r\r\nB" becomes "A\r\nB", and a CR as the
        // last byte stays.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        plain += text[i];
    }
    std::fwrite(plain.data(), 1, plain.size(), out);
    std::fflush(out);
}

std::string usage_text() {
    static const char* const lines[] = {
        "[例]  tarnik -dB:\\DATA\\TARNIK.DBS -m",
        "-d ･･･ QSOﾃﾞｰﾀﾌｧｲﾙ(*.DBS)",
        "-j ･･･ ﾏｽﾀｰﾃﾞｰﾀ類(*.MST)",
        "-v ･･･ G-VRAM使用ﾃｷｽﾄﾃﾞｰﾀ (-v+でﾒｲﾝﾒﾓﾘ)",
        "-w ･･･ ﾃｷｽﾄﾃﾞｰﾀ",
        "-e ･･･ EMS使用ﾃｷｽﾄﾃﾞｰﾀ",
        "-z ･･･ QSLｶｰﾄﾞの０をφと印字しない",
        "-p ･･･ 前回入力した日付時間を初期値とする",
        "-m ･･･ ﾓﾉｸﾛ画面指定",
        "",
        "-t ･･･ DBFﾌｧｲﾙ → ﾃｷｽﾄ変換（ﾅﾝﾊﾞｰ指定可）",
        "-tk ･･ TARNIK.DBS → K3ﾌｫｰﾏｯﾄ",
        "-n ･･･ ｲﾝﾃﾞｯｸｽ順 DBFﾌｧｲﾙ → ﾃｷｽﾄ変換",
        "-nk ･･ 同上 TARNIK.DBS → K3ﾌｫｰﾏｯﾄ",
        "-s ･･･ ﾃｷｽﾄ → DBFﾌｧｲﾙ追加",
        "-sK ･･ K3ﾌｫｰﾏｯﾄ → TARNIK.DBS追加",
        "-c ･･･ 件数ｾﾞﾛのQSOﾃﾞｰﾀを作成",
        "-x ･･･ ﾃﾞｰﾀﾌｧｲﾙを空に",
    };
    std::string text;
    for (const char* line : lines) {
        text += '\t';
        text += line;
        text += "\r\n";
    }
    text += '\a';
    return text;
}

}  // namespace tarnik
