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

void VirtualPrinter::end_piece(int split_column) {
    flush_lead();
    if (page_ < static_cast<int>(pages_.size())) {
        PrintedPage& p = pages_[static_cast<std::size_t>(page_)];
        if (p.glyphs.empty() && p.rules.empty()) return;
        p.split_column = split_column;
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
    column_ = 0;
}

void VirtualPrinter::print_ank(std::uint8_t b) {
    int cells = x_scale_;
    if (b == RULE_BYTE) {
        page().rules.push_back({column_, cells, y_});
    } else if (b != ' ') {
        PrintedGlyph g;
        g.column = column_;
        g.y = y_;
        g.ank = b;
        g.cells = cells;
        g.x_scale = x_scale_;
        g.y_scale = y_scale_;
        page().glyphs.push_back(g);
    }
    column_ += cells;
}

void VirtualPrinter::print_kanji(std::uint16_t jis) {
    // An enlargement of the definition files ("~N") is N times in both directions.
    const int enlarge = type_ == PRINTER_ESCP ? kanji_enlarge_ : std::max(1, fm_next_enlarge_);
    fm_next_enlarge_ = 0;
    int xs = x_scale_ * kanji_scale_ * enlarge;
    int width = half_kanji_ ? 1 : 2;
    int cells = width * xs;
    if (jis != 0x2121) {
        PrintedGlyph g;
        g.column = column_;
        g.y = y_;
        g.cells = cells;
        g.x_scale = xs;
        g.y_scale = y_scale_ * kanji_scale_ * enlarge;
        // A full-width form printed half width shows as the ANK character it stands for.
        if (std::uint8_t ank = half_kanji_ ? ank_of_full_width(jis) : 0; ank != 0) {
            g.ank = ank;
        } else {
            g.jis = platform::sjis_of_jis(jis) != 0 ? jis : 0x2222;  // 〓 for a code outside JIS
        }
        page().glyphs.push_back(g);
    }
    column_ += cells;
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
        case 0x0D: column_ = 0; return true;
        case 0x0A: line_feed(pitch_); return true;
        case 0x0C: form_feed(); return true;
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

void VirtualPrinter::feed_fm(std::uint8_t b) {
    if (!seq_.empty()) {
        seq_.push_back(static_cast<char>(b));
        if (seq_.size() == 2) {
            if (static_cast<std::uint8_t>(seq_[0]) == FS) {  // FS and the style letter
                seq_.clear();
                return;
            }
            seq_need_ = fm_esc_params(b);
        } else {
            --seq_need_;
        }
        if (seq_need_ > 0) return;
        auto cmd = static_cast<std::uint8_t>(seq_[1]);
        auto p = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_[i]); };
        switch (cmd) {
            case 'K':
                kanji_ = true;
                pending_ = -1;
                ank_next_ = false;
                break;
            case 'H':
            case 'E':
                kanji_ = false;
                pending_ = -1;
                ank_next_ = false;
                break;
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
            print_ank(b);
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

namespace {
// The single-byte line codes of the QSL label grid (0x8F-0x9F but 0x94, 0x97-0x9B).
bool line_code(int b) {
    return b == 0x8F || (b >= 0x90 && b <= 0x93) || b == 0x95 || b == 0x96 || (b >= 0x9C && b <= 0x9F);
}
}  // namespace

// ANK mode. A Shift-JIS pair that a raw text sends is shown as its kanji, two columns wide,
// so that definition files written for raw output read as they were meant; 0xE0 is always
// the rule byte there. Two line codes in a row are the label grid, not a kanji.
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
            bool half = half_kanji_;
            half_kanji_ = false;
            print_kanji(jis != 0 ? jis : 0x2222);
            half_kanji_ = half;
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
        auto cmd = static_cast<std::uint8_t>(seq_[1]);
        auto p = [&](std::size_t i) { return static_cast<std::uint8_t>(seq_[i]); };
        if (fs) {
            switch (cmd) {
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
                    // Kanji spacing: this system sends N and 3 for the enlargement "~N" and
                    // never 3 otherwise, so the virtual printer shows it enlarged.
                    kanji_enlarge_ = (p(3) == 3 && p(2) >= 1 && p(2) <= 8) ? p(2) : 1;
                    break;
                case 0x0F: half_kanji_ = true; break;
                case 0x12: half_kanji_ = false; break;
                case 'W': kanji_scale_ = (p(2) & 1) ? 2 : 1; break;
                default: break;
            }
        } else {
            switch (cmd) {
                case '2': pitch_ = VP_LINE_DEFAULT; break;
                case '0': pitch_ = 45; break;
                case '3': pitch_ = 2 * p(2); break;
                case 'A': pitch_ = 6 * p(2); break;
                case 'J': line_feed(2 * p(2)); break;
                case 'W': x_scale_ = (p(2) & 1) ? 2 : 1; break;
                case '!': x_scale_ = (p(2) & 0x20) ? 2 : 1; break;
                case 'w': y_scale_ = (p(2) & 1) ? 2 : 1; break;
                case '@':
                    pitch_ = VP_LINE_DEFAULT;
                    kanji_ = half_kanji_ = false;
                    x_scale_ = y_scale_ = kanji_scale_ = kanji_enlarge_ = 1;
                    break;
                default: break;
            }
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
