#include "app/terminal_text.h"

#include <cerrno>
#include <iconv.h>

namespace tarnik {

namespace {

bool allowed_control(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == '\a'; }

}  // namespace

std::string sjis_to_utf8_text(std::string_view sjis) {
    std::string out;
    iconv_t cd = ::iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII passes, everything else shows as "?".
        for (unsigned char c : sjis) {
            if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
            else if (allowed_control(c)) out += static_cast<char>(c);
            else out += '?';
        }
        return out;
    }
    std::size_t i = 0;
    while (i < sjis.size()) {
        unsigned char c = static_cast<unsigned char>(sjis[i]);
        if (c < 0x20 || c == 0x7F) {
            if (allowed_control(c)) out += static_cast<char>(c);
            ++i;
            continue;
        }
        // One character at a time, so that a bad byte costs only itself.
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        std::size_t len = (lead && i + 1 < sjis.size()) ? 2 : 1;
        char in_buf[2] = {sjis[i], len == 2 ? sjis[i + 1] : '\0'};
        char out_buf[16];
        char* in_p = in_buf;
        char* out_p = out_buf;
        std::size_t in_left = len, out_left = sizeof out_buf;
        ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (::iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<std::size_t>(-1) ||
            in_left != 0) {
            out += '?';
            i += 1;
            continue;
        }
        out.append(out_buf, static_cast<std::size_t>(out_p - out_buf));
        i += len;
    }
    ::iconv_close(cd);
    return out;
}

void write_system_text(std::FILE* out, std::string_view sjis) {
    std::string text = sjis_to_utf8_text(sjis);
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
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
