// The interpreter and page model of the virtual printer.
#include "print/virtual_printer.h"

#include <algorithm>
#include <array>

#include "console/charset.h"
#include "platform/sjis_unicode.h"
#include "print/printer.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t FS = 0x1C;
constexpr std::uint8_t RULE_BYTE = 0xE0;

bool in(std::uint8_t b, std::string_view set) { return set.find(static_cast<char>(b)) != std::string_view::npos; }

// Parameter bytes after ESC and a command byte (or FS and a command byte).
int fm_esc_params(std::uint8_t cmd) { return (cmd == 'T' || cmd == 'e') ? 2 : 0; }
int escp_esc_params(std::uint8_t cmd) {
    if (in(cmd, "$\\")) return 2;
    if (in(cmd, "3AJ!WwUq-lQkxtRaprC+")) return 1;
    return 0;
}
int escp_fs_params(std::uint8_t cmd) {
    if (in(cmd, "ST")) return 2;
    if (in(cmd, "Wkr!-")) return 1;
    return 0;
}

// The ANK byte whose full-width form has this JIS code (ASCII and half-width katakana), or 0.
std::uint8_t ank_of_full_width(std::uint16_t jis) {
    static const std::array<std::uint8_t, 0x10000> table = [] {
        std::array<std::uint8_t, 0x10000> t{};
        for (int b = 0xDF; b >= 0x21; --b) {
            if (b > 0x7E && b < 0xA1) continue;
            std::uint16_t j = jis_of_byte(static_cast<std::uint8_t>(b));
            if (j != 0x2121) t[j] = static_cast<std::uint8_t>(b);
        }
        return t;
    }();
    return table[jis];
}

int digits(std::uint8_t a, std::uint8_t b) {
    auto d = [](std::uint8_t c) { return (c >= '0' && c <= '9') ? c - '0' : 0; };
    return d(a) * 10 + d(b);
}

}  // namespace

VirtualPrinter::VirtualPrinter(int printer_type, int page_length)
    : type_(printer_type), page_length_(std::max(page_length, 2 * VP_TOP_OFFSET + VP_LINE_DEFAULT)) {}

namespace {
// The single-byte line codes of the QSL label grid (0x8F-0x9F but 0x94, 0x97-0x9B).
bool line_code(int b) {
    return b == 0x8F || (b >= 0x90 && b <= 0x93) || b == 0x95 || b == 0x96 || (b >= 0x9C && b <= 0x9F);
}
}  // namespace

void VirtualPrinter::end_piece(int split_index) {
    flush_lead();
    if (page_ < static_cast<int>(pages_.size())) {
        PrintedPage& p = pages_[static_cast<std::size_t>(page_)];
        if (p.glyphs.empty() && p.rules.empty()) return;
        // The right-hand label begins where its grid does: the line code at that place.
        p.split_x = split_index * VP_COLUMN;
        for (const PrintedGlyph& g : p.glyphs) {
            if (g.jis == 0 && line_code(g.ank) && g.index == split_index) {
                p.split_x = g.x;
                break;
            }
        }
        form_feed();
    }
}

PrintedPage& VirtualPrinter::page() {
    while (static_cast<int>(pages_.size()) <= page_) pages_.emplace_back();
    return pages_[static_cast<std::size_t>(page_)];
}

void VirtualPrinter::line_feed(int units) {
    y_ += units;
    // Continuous paper: a line below the sheet's end lands on the next sheet.
    while (y_ + pitch_ > page_length_) {
        y_ -= page_length_;
        ++page_;
        if (y_ < 0) y_ = 0;
    }
}

void VirtualPrinter::form_feed() {
    ++page_;
    y_ = VP_TOP_OFFSET;
    x_ = 0;
    index_ = 0;
}

// An ANK character's advance at the chosen pitch. ESC/P condenses pica to 17.14 cpi and
// elite to 20 cpi; 15 cpi has no condensed form.
int VirtualPrinter::ank_advance() const {
    int w = ank_width_;
    if (condensed_ && w == 36) w = 21;
    if (condensed_ && w == 30) w = 18;
    return w * x_scale_;
}

// One character: its glyph left units into its advance, the head moved on by the advance.
void VirtualPrinter::put(std::uint8_t ank, std::uint16_t jis, int left, int width, int advance, int y_scale,
                         bool underline) {
    PrintedPage& p = page();
    if (jis == 0 && ank == RULE_BYTE) {
        p.rules.push_back({x_, advance, y_, index_});
    } else if (jis != 0 ? jis != 0x2121 : ank != ' ') {
        PrintedGlyph g;
        g.x = x_ + left;
        g.width = width;
        g.y = y_;
        g.jis = jis;
        g.ank = ank;
        g.y_scale = y_scale;
        g.index = index_;
        p.glyphs.push_back(g);
    }
    if (underline) p.underlines.push_back({x_, advance, y_ + VP_LINE_DEFAULT * (y_scale - 1), index_});
    x_ += advance;
    ++index_;
}

void VirtualPrinter::print_ank(std::uint8_t b) {
    const int w = ank_advance();
    put(b, 0, 0, w, w, y_scale_, underline_ && b != RULE_BYTE);
}

// FM kanji mode: 0x00 and an ANK byte print the character in half the kanji pitch.
void VirtualPrinter::print_fm_half(std::uint8_t b) {
    put(b, 0, 0, fm_kanji_width_ / 2 * x_scale_, fm_kanji_pitch_ / 2 * x_scale_, y_scale_, false);
}

void VirtualPrinter::print_kanji(std::uint16_t jis) {
    const std::uint16_t code = jis == 0x2121 ? jis : platform::sjis_of_jis(jis) != 0 ? jis : 0x2222;  // 〓
    if (type_ != PRINTER_ESCP) {
        // An enlargement of the definition files ("~N") is N times in both directions.
        const int enlarge = std::max(1, fm_next_enlarge_);
        fm_next_enlarge_ = 0;
        const int xs = x_scale_ * enlarge;
        put(0, code, 0, fm_kanji_width_ * xs, fm_kanji_pitch_ * xs, y_scale_ * enlarge, false);
        return;
    }
    // 24 dots a full-width kanji, 12 a half-width one, 1/180 inch each, and the spacing set
    // for it; double width doubles the spacing too.
    const int xs = x_scale_ * (kanji_wide_ ? 2 : 1) * kanji_enlarge_;
    const int ys = y_scale_ * (kanji_tall_ ? 2 : 1) * kanji_enlarge_;
    const int dots = half_kanji_ ? 12 : 24;
    const int left = half_kanji_ ? half_left_ : full_left_;
    const int right = half_kanji_ ? half_right_ : full_right_;
    const int advance = 2 * (left + dots + right) * xs;
    // A full-width form printed half width shows as the ANK character it stands for.
    if (std::uint8_t ank = half_kanji_ ? ank_of_full_width(jis) : 0; ank != 0) {
        put(ank, 0, 2 * left * xs, 2 * dots * xs, advance, ys, kanji_underline_);
    } else {
        put(0, code, 2 * left * xs, 2 * dots * xs, advance, ys, kanji_underline_);
    }
}

// A lead byte that no trail byte followed is a character of its own (a line code before CR,
// a lone byte before a command).
void VirtualPrinter::flush_lead() {
    if (ank_lead_ < 0) return;
    const auto b = static_cast<std::uint8_t>(ank_lead_);
    ank_lead_ = -1;
    print_ank(b);
}

// CR, LF, FF and the other controls common to both families; false for a byte that is not one.
bool VirtualPrinter::control(std::uint8_t b) {
    if (b < 0x20) flush_lead();
    switch (b) {
        case 0x0D:
            x_ = 0;
            index_ = 0;
            return true;
        case 0x0A: line_feed(pitch_); return true;
        case 0x0C: form_feed(); return true;
        case 0x0F:
            if (type_ == PRINTER_ESCP) condensed_ = true;
            return true;
        case 0x12:
            if (type_ == PRINTER_ESCP) condensed_ = false;
            return true;
        default: return b < 0x20 && b != ESC && b != FS;
    }
}

void VirtualPrinter::feed(std::string_view bytes) {
    for (char c : bytes) {
        auto b = static_cast<std::uint8_t>(c);
        if (type_ == PRINTER_ESCP) {
            feed_escp(b);
        } else {
            feed_fm(b);
        }
    }
}

void VirtualPrinter::fm_command(std::uint8_t cmd) {
    auto p = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_[i]); };
    auto ank_mode = [&](int width) {
        kanji_ = false;
        pending_ = -1;
        ank_next_ = false;
        ank_width_ = width;
    };
    switch (cmd) {
        case 'K':
            kanji_ = true;
            pending_ = -1;
            ank_next_ = false;
            break;
        case 'H':
        case 'N': ank_mode(36); break;
        case 'E': ank_mode(30); break;
        case 'Q': ank_mode(21); break;
        case 'A': pitch_ = VP_LINE_DEFAULT; break;
        case 'B': pitch_ = 45; break;
        case 'T': pitch_ = std::max(0, digits(p(2), p(3)) * 3); break;
        case 'e':
            y_scale_ = std::clamp(p(2) - '0', 1, 8);
            x_scale_ = std::clamp(p(3) - '0', 1, 8);
            break;
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 6:
        case 7:
        case 8: fm_next_enlarge_ = cmd; break;  // the next kanji enlarged cmd times
        default: break;
    }
}

void VirtualPrinter::feed_fm(std::uint8_t b) {
    if (!seq_.empty()) {
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() == 2) {
            if (static_cast<std::uint8_t>(seq_[0]) == FS) {
                // The kanji pitch: the glyph's 24 dots at 160, 180 or 240 dots an inch and the
                // space after it.
                switch (b) {
                    case 'A':
                    case 'B': fm_kanji_pitch_ = fm_kanji_width_ = 54; break;  // 3/20 inch
                    case 'C':
                        fm_kanji_pitch_ = 60;  // 1/6 inch
                        fm_kanji_width_ = 48;
                        break;
                    case 'D': fm_kanji_pitch_ = fm_kanji_width_ = 48; break;  // 2/15 inch
                    case 'F': fm_kanji_pitch_ = fm_kanji_width_ = 36; break;  // 1/10 inch
                    default: break;
                }
                seq_.clear();
                return;
            }
            seq_need_ = fm_esc_params(b);
        } else {
            --seq_need_;
        }
        if (seq_need_ > 0) return;
        fm_command(static_cast<std::uint8_t>(seq_[1]));
        seq_.clear();
        return;
    }
    if (b == ESC || (b == FS && kanji_)) {
        flush_lead();
        seq_.assign(1, static_cast<char>(b));
        pending_ = -1;
        ank_next_ = false;
        return;
    }
    if (kanji_) {
        if (ank_next_) {
            ank_next_ = false;
            print_fm_half(b);
            return;
        }
        if (pending_ >= 0) {
            auto jis = static_cast<std::uint16_t>((pending_ << 8) | b);
            pending_ = -1;
            print_kanji(jis);
            return;
        }
        if (b == 0x00) {
            ank_next_ = true;
            return;
        }
        if (control(b)) return;
        pending_ = b;
        return;
    }
    if (control(b)) return;
    ank_byte(b);
}

// ANK mode. A Shift-JIS pair that a raw text sends is shown as its kanji in the two ANK
// cells it takes, so that definition files written for raw output read as they were meant;
// 0xE0 is always the rule byte there. Two line codes in a row are the label grid, not a kanji.
void VirtualPrinter::ank_byte(std::uint8_t b) {
    if (ank_lead_ >= 0 && line_code(ank_lead_) && line_code(b)) {
        print_ank(static_cast<std::uint8_t>(ank_lead_));
        ank_lead_ = -1;
    }
    if (ank_lead_ >= 0) {
        auto sjis = static_cast<std::uint16_t>((ank_lead_ << 8) | b);
        ank_lead_ = -1;
        if (platform::is_sjis_trail(b)) {
            std::uint16_t jis = platform::jis_of_sjis(sjis);
            const int w = 2 * ank_advance();
            put(0, jis != 0 ? jis : 0x2222, 0, w, w, y_scale_, underline_);
            ++index_;  // two bytes, two characters' places
            return;
        }
        print_ank(static_cast<std::uint8_t>(sjis >> 8));
    }
    if (platform::is_sjis_lead(b) && b != RULE_BYTE) {
        ank_lead_ = b;
        return;
    }
    print_ank(b);
}

void VirtualPrinter::escp_fs_command() {
    auto p = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_[i]); };
    switch (static_cast<std::uint8_t>(seq_[1])) {
        case '&':
            kanji_ = true;
            pending_ = -1;
            break;
        case '.':
            kanji_ = false;
            pending_ = -1;
            kanji_enlarge_ = 1;
            break;
        case 'S':
            full_left_ = p(2);
            full_right_ = p(3);
            // This system sends N and 3 for the enlargement "~N" and never 3 otherwise, so
            // the virtual printer shows it enlarged.
            kanji_enlarge_ = (p(3) == 3 && p(2) >= 1 && p(2) <= 8) ? p(2) : 1;
            break;
        case 'T':
            half_left_ = p(2);
            half_right_ = p(3);
            break;
        case 0x0F: half_kanji_ = true; break;
        case 0x12: half_kanji_ = false; break;
        case 'W': kanji_wide_ = kanji_tall_ = (p(2) & 1) != 0; break;
        case '!':
            kanji_wide_ = (p(2) & 0x04) != 0;
            kanji_tall_ = (p(2) & 0x08) != 0;
            kanji_underline_ = (p(2) & 0x80) != 0;
            break;
        case '-': kanji_underline_ = (p(2) & 3) != 0; break;
        default: break;
    }
}

void VirtualPrinter::escp_command() {
    auto p = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_[i]); };
    switch (static_cast<std::uint8_t>(seq_[1])) {
        case '2': pitch_ = VP_LINE_DEFAULT; break;
        case '0': pitch_ = 45; break;
        case '3': pitch_ = 2 * p(2); break;
        case 'A': pitch_ = 6 * p(2); break;
        case 'J': line_feed(2 * p(2)); break;
        case 'P': ank_width_ = 36; break;
        case 'M': ank_width_ = 30; break;
        case 'g': ank_width_ = 24; break;
        case 0x0F: condensed_ = true; break;
        case 'W': x_scale_ = (p(2) & 1) ? 2 : 1; break;
        case '!':
            ank_width_ = (p(2) & 0x01) ? 30 : 36;
            condensed_ = (p(2) & 0x04) != 0;
            x_scale_ = (p(2) & 0x20) ? 2 : 1;
            underline_ = (p(2) & 0x80) != 0;
            break;
        case 'w': y_scale_ = (p(2) & 1) ? 2 : 1; break;
        case '-': underline_ = (p(2) & 3) != 0; break;
        case '@':
            pitch_ = VP_LINE_DEFAULT;
            kanji_ = half_kanji_ = condensed_ = underline_ = false;
            kanji_wide_ = kanji_tall_ = kanji_underline_ = false;
            ank_width_ = VP_COLUMN;
            x_scale_ = y_scale_ = kanji_enlarge_ = 1;
            full_left_ = half_left_ = 0;
            full_right_ = 6;
            half_right_ = 3;
            break;
        default: break;
    }
}

void VirtualPrinter::feed_escp(std::uint8_t b) {
    if (!seq_.empty()) {
        seq_.push_back(static_cast<char>(b));
        bool fs = static_cast<std::uint8_t>(seq_[0]) == FS;
        if (seq_.size() == 2) {
            seq_need_ = fs ? escp_fs_params(b) : escp_esc_params(b);
        } else {
            --seq_need_;
            // ESC C 0 n: page length in inches takes one more byte.
            if (!fs && seq_[1] == 'C' && seq_.size() == 3 && b == 0) seq_need_ = 1;
        }
        if (seq_need_ > 0) return;
        if (fs) {
            escp_fs_command();
        } else {
            escp_command();
        }
        seq_.clear();
        return;
    }
    if (b == ESC || b == FS) {
        flush_lead();
        seq_.assign(1, static_cast<char>(b));
        pending_ = -1;
        return;
    }
    if (control(b)) {
        pending_ = -1;
        return;
    }
    if (kanji_) {
        if (pending_ >= 0) {
            auto jis = static_cast<std::uint16_t>((pending_ << 8) | b);
            pending_ = -1;
            print_kanji(jis);
        } else {
            pending_ = b;
        }
        return;
    }
    ank_byte(b);
}

std::vector<PrintedPage> VirtualPrinter::pages() const {
    std::vector<PrintedPage> out = pages_;
    while (!out.empty() && out.back().glyphs.empty() && out.back().rules.empty()) out.pop_back();
    return out;
}

}  // namespace tarnik
