#include "platform/key_decoder.h"

#include "platform/sjis_unicode.h"

namespace tarnik::platform {
namespace {

constexpr std::size_t MAX_SEQUENCE = 32;  // longer "sequences" are noise and are dropped

// The key of a "CSI n ~" (VT220 style) code; shift is set for the Shift+F1-F10 codes of the
// Linux console and rxvt (F11-F20). False when the number means nothing to us.
bool tilde_key(int n, std::uint8_t& code, bool& shift) {
    using namespace keycode;
    static constexpr int SHIFTED[10] = {23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    static constexpr int PLAIN[10] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21};
    for (int i = 0; i < 10; ++i) {
        if (n == PLAIN[i]) {
            code = F[i];
            return true;
        }
        if (n == SHIFTED[i]) {
            code = F[i];
            shift = true;
            return true;
        }
    }
    switch (n) {
        case 1:
        case 7: code = HOME_CLR; return true;
        case 4:
        case 8: code = HELP; return true;
        case 2: code = INS; return true;
        case 3: code = DEL; return true;
        case 5: code = ROLL_UP; return true;
        case 6: code = ROLL_DOWN; return true;
        default: return false;
    }
}

// The key of the final letter of "CSI 1;m X" / "SS3 X".
bool letter_key(char c, std::uint8_t& code) {
    using namespace keycode;
    switch (c) {
        case 'A': code = UP; return true;
        case 'B': code = DOWN; return true;
        case 'C': code = RIGHT; return true;
        case 'D': code = LEFT; return true;
        case 'H': code = HOME_CLR; return true;
        case 'F': code = HELP; return true;
        case 'P': code = F[0]; return true;
        case 'Q': code = F[1]; return true;
        case 'R': code = F[2]; return true;
        case 'S': code = F[3]; return true;
        default: return false;
    }
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
    buf_.append(bytes);
    decode();
}

std::optional<KeyEvent> KeyDecoder::next() {
    if (out_.empty()) return std::nullopt;
    KeyEvent k = out_.front();
    out_.pop_front();
    return k;
}

void KeyDecoder::expire() {
    if (buf_.empty()) return;
    if (buf_ == "\x1b") {
        emit(keycode::ESC);
    } else if (buf_ == "\x1b\x1b") {
        emit(keycode::ESC, true);  // Alt+Esc stands for SHIFT+ESC
    }
    // Anything else unfinished (part of an escape sequence or of a UTF-8 character) is noise.
    buf_.clear();
}

int KeyDecoder::take_rejected() {
    int n = rejected_;
    rejected_ = 0;
    return n;
}

void KeyDecoder::clear() {
    buf_.clear();
    skip_csi_ = false;
    out_.clear();
}

void KeyDecoder::add_sequence(std::string seq, KeyEvent key) {
    if (seq.size() < 2 || seq[0] != '\x1b') return;
    extra_.emplace_back(std::move(seq), key);
}

void KeyDecoder::emit_text(char32_t cp) {
    std::string sjis = sjis_of_unicode(cp);
    if (sjis.empty()) {
        ++rejected_;
        return;
    }
    for (unsigned char b : sjis) emit(b);
}

void KeyDecoder::decode() {
    while (!buf_.empty()) {
        auto b = static_cast<std::uint8_t>(buf_[0]);
        if (skip_csi_) {
            // The rest of an over-long escape sequence, up to and with its final byte.
            if (b >= 0x20 && b <= 0x3F) {
                drop(1);
                continue;
            }
            skip_csi_ = false;
            if (b >= 0x40 && b <= 0x7E) {
                drop(1);
                continue;
            }
        }
        if (b == 0x1B) {
            if (decode_escape() == Step::NeedMore) return;
        } else if (b == 0x7F) {
            emit(keycode::BS);
            drop(1);
        } else if (b == 0x00) {
            drop(1);  // CTRL+@ / CTRL+Space: no key of the system
        } else if (b < 0x80) {
            emit(b);  // printable ASCII and the CTRL letters as they are
            drop(1);
        } else {
            if (decode_utf8() == Step::NeedMore) return;
        }
    }
}

KeyDecoder::Step KeyDecoder::decode_escape() {
    std::string_view s = buf_;
    for (const auto& [seq, key] : extra_) {
        if (starts_with(s, seq)) {
            out_.push_back(key);
            drop(seq.size());
            return Step::Done;
        }
    }
    for (const auto& [seq, key] : extra_)
        if (seq.size() > s.size() && starts_with(seq, s)) return Step::NeedMore;
    if (s.size() < 2) return Step::NeedMore;
    char c = s[1];
    if (c == '[') return decode_csi();
    if (c == 'O') return decode_ss3();
    if (c == '\x1b') {
        if (s.size() < 3) return Step::NeedMore;
        if (s[2] == '[' || s[2] == 'O') {
            // Alt with a function or editing key: decode the key, mark it shifted.
            std::size_t before = out_.size();
            buf_.erase(0, 1);
            Step st = decode_escape();
            if (st == Step::NeedMore) {
                buf_.insert(0, 1, '\x1b');
                return st;
            }
            for (std::size_t i = before; i < out_.size(); ++i) out_[i].shift = true;
            return Step::Done;
        }
        emit(keycode::ESC, true);
        drop(2);
        return Step::Done;
    }
    if (c >= '0' && c <= '9') {
        // Alt+1 .. Alt+9, Alt+0: f･1 .. f･10.
        emit(keycode::F[c == '0' ? 9 : c - '1']);
        drop(2);
        return Step::Done;
    }
    if (c >= 0x20 && c < 0x7F) {
        // Alt with a character or the space bar: that character with SHIFT. A terminal never
        // reports SHIFT with a character key, so Alt stands in where SHIFT+character means
        // something of its own (the QSL-received mark of the record browser).
        emit(static_cast<std::uint8_t>(c), true);
        drop(2);
        return Step::Done;
    }
    // ESC followed by a control byte, blank or non-ASCII: the Esc key, then the rest.
    emit(keycode::ESC);
    drop(1);
    return Step::Done;
}

std::optional<int> KeyDecoder::take_position_column() {
    std::optional<int> col = position_column_;
    position_column_.reset();
    return col;
}

KeyDecoder::Step KeyDecoder::decode_csi() {
    std::string_view s = buf_;
    // Linux console F1-F5: ESC [ [ A .. ESC [ [ E.
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() < 4) return Step::NeedMore;
        if (s[3] >= 'A' && s[3] <= 'E') emit(keycode::F[s[3] - 'A']);
        drop(4);
        return Step::Done;
    }
    std::size_t i = 2;
    std::vector<int> params;
    int cur = -1;
    bool private_marker = false;
    for (; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b >= '0' && b <= '9') {
            cur = (cur < 0 ? 0 : cur) * 10 + (b - '0');
            if (cur > 100000) cur = 100000;
        } else if (b == ';' || b == ':') {
            params.push_back(cur < 0 ? 1 : cur);
            cur = -1;
        } else if (b >= 0x3C && b <= 0x3F) {
            private_marker = true;
        } else if (b == '$' && cur >= 0) {
            break;  // rxvt: CSI n $ is the shifted editing/function key n
        } else if (b >= 0x20 && b <= 0x2F) {
            // intermediate bytes: nothing we know uses them except rxvt's '$'
        } else {
            break;
        }
        if (i >= MAX_SEQUENCE) {
            drop(i + 1);
            skip_csi_ = true;
            return Step::Done;
        }
    }
    if (i >= s.size()) return Step::NeedMore;
    unsigned char fin = static_cast<unsigned char>(s[i]);
    if (fin < 0x40 && fin != '$') {
        // A control byte or other junk inside the sequence: drop what came before it.
        drop(i);
        return Step::Done;
    }
    params.push_back(cur < 0 ? 1 : cur);
    drop(i + 1);
    if (private_marker) return Step::Done;  // reports and mouse events we never asked for

    int p0 = params[0];
    if (fin == 'R' && params.size() == 2 && p0 >= 2) {
        // A cursor position report: F3 with a modifier has the same form, but always row 1.
        position_column_ = params[1];
        return Step::Done;
    }
    int mod = params.size() >= 2 ? params[1] : 1;
    bool modified = mod > 1;
    std::uint8_t code = 0;
    bool shift = false;
    switch (fin) {
        case '~':
            if (p0 == 27 && params.size() >= 3) {
                // xterm modifyOtherKeys: CSI 27 ; mod ; char ~
                int ch = params[2];
                if (ch == 27) emit(keycode::ESC, modified);
                else if (ch == 9) emit(keycode::TAB, modified);
                else if (ch == 13) emit(keycode::RETURN, modified);
                else if (ch == 127 || ch == 8) emit(keycode::BS, modified);
                else if (ch >= 0x20 && ch < 0x7F) emit(static_cast<std::uint8_t>(ch));
                return Step::Done;
            }
            if (tilde_key(p0, code, shift)) emit(code, shift || modified);
            return Step::Done;
        case '$':
        case '^':
        case '@':
            // rxvt: shifted, control and control-shifted editing and function keys.
            if (tilde_key(p0, code, shift)) emit(code, true);
            return Step::Done;
        case 'u':
            // kitty keyboard protocol: CSI code ; mod u
            if (p0 == 27) emit(keycode::ESC, modified);
            else if (p0 == 9) emit(keycode::TAB, modified);
            else if (p0 == 13) emit(keycode::RETURN, modified);
            else if (p0 == 127) emit(keycode::BS, modified);
            else if (p0 >= 0x20 && p0 < 0x7F) emit(static_cast<std::uint8_t>(p0));
            return Step::Done;
        case 'Z':
            emit(keycode::TAB, true);  // Shift+Tab
            return Step::Done;
        case 'a':
        case 'b':
        case 'c':
        case 'd':
            // rxvt Shift+arrows
            letter_key(static_cast<char>(fin - 'a' + 'A'), code);
            emit(code, true);
            return Step::Done;
        default:
            if (letter_key(static_cast<char>(fin), code)) emit(code, modified);
            return Step::Done;
    }
}

KeyDecoder::Step KeyDecoder::decode_ss3() {
    std::string_view s = buf_;
    if (s.size() < 3) return Step::NeedMore;
    std::size_t at = 2;
    bool modified = false;
    // Some terminals send the modifier between O and the letter: ESC O 2 P.
    if (s[2] >= '2' && s[2] <= '9') {
        if (s.size() < 4) return Step::NeedMore;
        modified = true;
        at = 3;
    }
    char c = s[at];
    drop(at + 1);
    std::uint8_t code = 0;
    if (letter_key(c, code)) {
        emit(code, modified);
        return Step::Done;
    }
    if (c >= 'a' && c <= 'd') {  // rxvt Ctrl+arrows
        letter_key(static_cast<char>(c - 'a' + 'A'), code);
        emit(code, true);
        return Step::Done;
    }
    // The numeric keypad in application mode.
    if (c >= 'p' && c <= 'y') emit(static_cast<std::uint8_t>('0' + (c - 'p')));
    else if (c == 'M') emit(keycode::RETURN);
    else if (c == 'I') emit(keycode::TAB);
    else if (c == 'j') emit('*');
    else if (c == 'k') emit('+');
    else if (c == 'l') emit(',');
    else if (c == 'm') emit('-');
    else if (c == 'n') emit('.');
    else if (c == 'o') emit('/');
    else if (c == 'X') emit('=');
    return Step::Done;
}

KeyDecoder::Step KeyDecoder::decode_utf8() {
    auto b = static_cast<std::uint8_t>(buf_[0]);
    std::size_t len;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        cp = b & 0x07;
    } else {
        drop(1);  // not the start of a UTF-8 character
        return Step::Done;
    }
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= buf_.size()) return Step::NeedMore;
        auto c = static_cast<std::uint8_t>(buf_[i]);
        if ((c & 0xC0) != 0x80) {
            drop(i);  // broken character: drop its start, keep what follows
            return Step::Done;
        }
        cp = cp << 6 | (c & 0x3F);
    }
    drop(len);
    // Overlong forms and surrogates are not characters.
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++rejected_;
        return Step::Done;
    }
    emit_text(cp);
    return Step::Done;
}

}  // namespace tarnik::platform
