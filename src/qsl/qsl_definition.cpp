// Loading, checking and printing QSL definitions.
#include "qsl/qsl_definition.h"

#include <algorithm>
#include <cstdio>

#include "console/charset.h"
#include "db/whole_calls.h"
#include "platform/file.h"
#include "platform/text.h"

namespace tarnik {

namespace {

constexpr char ESC = 0x1B;
// Shared by the check and the renderer. Each character here needs its case in
// CardFields::directive, which returns an empty text for one it does not know.
constexpr std::string_view DIRECTIVES = "CAcytmdTuUJRFfMNnQqjpIirakKPSxDV@$\\";

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The result -1 marks a character that is not a hex digit; callers test for it before combining
// two digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A character of the file as the message shows it: printable ASCII as itself, else its code.
std::string shown_byte(char c) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x21 && b <= 0x7E) return std::string(1, c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "&H%02X", b);
    return buf;
}

// Gives every byte a class: 'A' for a single byte, '1' for the first and '2' for the second half
// of a double-byte character. The second half can look like ASCII: in 83 5E the 5E equals "^", and
// only its class '2' keeps it from being read as a command.
std::string class_map(std::string_view text) {
    std::string classes(text.size(), 'A');
    char prev = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint8_t b = byte_at(text, i);
        char c = 'A';
        // A byte in the lead range that follows a lead is the second half, because the two ranges
        // overlap.
        if (is_sjis_lead(b) && prev != '1') c = '1';
        else if (is_sjis_trail(b) && prev == '1') c = '2';
        classes[i] = c;
        prev = c;
    }
    return classes;
}

struct LineStart {
    std::size_t at;  // offset in the joined text
    int line;
};

int line_of(const std::vector<LineStart>& starts, std::size_t pos) {
    int line = starts.empty() ? 1 : starts.front().line;
    for (const LineStart& s : starts) {
        if (s.at > pos) break;
        line = s.line;
    }
    return line;
}

// Returns false so that a check can record the problem and leave in one statement.
bool refuse(DefinitionProblem& problem, int line, std::string what) {
    problem.line = line;
    problem.what = std::move(what);
    return false;
}

// One line of the file with its comment removed, checked; false on a problem.
bool strip_line(std::string_view line, int number, std::string& out, bool& needs_comment, DefinitionProblem& problem) {
    // Counts the bytes as they stand in the file, comment included.
    if (line.size() > QSL_LINE_MAX) return refuse(problem, number, "行が長すぎます（254バイトまで）");
    for (std::size_t j = 0; j < line.size(); ++j) {
        std::uint8_t b = byte_at(line, j);
        if (b == 0) return refuse(problem, number, "使えないバイト &H00 があります");
        if (is_sjis_lead(b)) {
            // A lead byte must have its second half on the same line. The lines are joined later
            // without a separator, and a loose lead would pair with the first byte of the next
            // line.
            if (j + 1 >= line.size() || !is_sjis_trail(byte_at(line, j + 1)))
                return refuse(problem, number, "全角文字が途中で切れています");
            out.append(line.substr(j, 2));
            ++j;
            continue;
        }
        if (b == ';') {
            // Two semicolons stand for one in the text and a single one starts the comment:
            // "A;;B;C" leaves "A;B".
            if (j + 1 < line.size() && line[j + 1] == ';') {
                out.push_back(';');
                ++j;
                continue;
            }
            break;
        }
        // The scan stops at a comment, so a "!K" inside one does not set the flag.
        if (b == '!' && j + 1 < line.size() && line[j + 1] == 'K') needs_comment = true;
        out.push_back(static_cast<char>(b));
    }
    return true;
}

// The directives of the joined text, as render_qsl_template reads them.
bool check_text(const QslTemplate& t, const std::vector<LineStart>& starts, DefinitionProblem& problem) {
    const std::string& s = t.text;
    std::size_t after_end = t.start;  // the first byte after the last ^R or ^F
    std::size_t i = t.start;
    auto line = [&](std::size_t pos) { return line_of(starts, pos); };
    while (i < s.size()) {
        char c = s[i];
        // Only single-byte characters can start a command; everything else is text and passes.
        if (t.classes[i] != 'A' || (c != '~' && c != '^' && c != '!' && c != '&')) {
            ++i;
            continue;
        }
        char n = i + 1 < s.size() ? s[i + 1] : '\0';
        bool has_next = i + 1 < s.size() && t.classes[i + 1] == 'A';
        switch (c) {
            case '~':
                // Only the digits are judged here; "~" before any other character is printed as it
                // stands.
                if (has_next && (n == '0' || n == '9'))
                    return refuse(problem, line(i), "~" + std::string(1, n) + "：拡大は ~1 から ~8 までです");
                i += has_next && n >= '1' && n <= '8' ? 2 : 1;
                break;
            case '^':
                if (i + 1 >= s.size()) return refuse(problem, line(i), "^ の後に文字がありません");
                // Only these two commands print what has been collected up to the end of a line or
                // card, so the unprinted rest is measured from behind them.
                if (has_next && (n == 'R' || n == 'F')) after_end = i + 2;
                // The byte after "^" belongs to the command whatever it is, and the renderer also
                // steps over both.
                i += 2;
                break;
            case '&':
                if (has_next && n == 'H') {
                    // A full code takes four bytes, such as "&H1B". An "&" without the "H" is
                    // plain text.
                    if (i + 3 >= s.size() || hex_value(s[i + 2]) < 0 || hex_value(s[i + 3]) < 0)
                        return refuse(problem, line(i), "&H の後に16進数2桁がありません");
                    i += 4;
                } else {
                    ++i;
                }
                break;
            default:  // '!'
                // Only unknown letters are refused. Before a digit, a sign or a double-byte
                // character "!" is text.
                if (has_next && ascii_letter(n) && DIRECTIVES.find(n) == std::string_view::npos)
                    return refuse(problem, line(i), "!" + shown_byte(n) + " という指令はありません");
                i += has_next && DIRECTIVES.find(n) != std::string_view::npos ? 2 : 1;
                break;
        }
    }
    for (std::size_t k = after_end; k < s.size(); ++k) {
        // The renderer does not print text collected after the last ^R or ^F, so "^RABC" at the
        // end is refused with the line of the "A". Trailing blanks may stay.
        if (s[k] != ' ') return refuse(problem, line(k), "^R か ^F で終わっていないため印刷されない行があります");
    }
    return true;
}

}  // namespace

bool parse_qsl_definition(std::string_view bytes, QslTemplate& out, DefinitionProblem& problem) {
    out = QslTemplate{};
    problem = DefinitionProblem{};
    // Control-Z ends a DOS text file, and anything behind it is ignored.
    if (std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    std::vector<LineStart> starts;
    int number = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        // Lines may end with CR, LF or both; the pair is stepped over as one end below, so the
        // line numbers in messages stay right.
        std::size_t end = bytes.find_first_of("\r\n", pos);
        std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        ++number;
        std::string stripped;
        if (!strip_line(line, number, stripped, out.needs_comment, problem)) return false;
        // Blank lines and lines holding only a comment get no start, since they add no byte to the
        // text, but they are still counted in number.
        if (!stripped.empty()) starts.push_back({out.text.size(), number});
        // Joined without a separator: a line end in the file prints nothing, and a new line on the
        // card comes from ^R.
        out.text += stripped;
        if (out.text.size() > QSL_TEMPLATE_MAX)
            return refuse(problem, number, "定義が長すぎます（注釈を除いて5120バイトまで）");
        if (end == std::string_view::npos) break;
        pos = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    const std::string& s = out.text;
    // An optional digit, then two bytes of mark, then the template. "5" and a double-byte mark
    // give default mode 5 and a start of 3; without the digit the start is 2.
    std::size_t head = !s.empty() && s[0] >= '0' && s[0] <= '9' ? 1 : 0;
    if (s.size() < head + 2) return refuse(problem, number > 0 ? number : 1, "マークと印刷する内容がありません");
    // Built over the whole text, head included, so that one index serves both strings.
    out.classes = class_map(s);
    if (head) out.default_mode = s[0] - '0';
    out.mark = s.substr(head, 2);
    out.start = head + 2;
    return check_text(out, starts, problem);
}

QslLoad load_qsl_definition(const std::string& path, QslTemplate& out, DefinitionProblem& problem) {
    std::vector<std::uint8_t> bytes;
    if (platform::read_whole_file(path, bytes) != 0) return QslLoad::NotFound;
    // The view points into bytes, which ends with this function; the parser copies what it keeps
    // into the template.
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!parse_qsl_definition(view, out, problem)) return QslLoad::Refused;
    out.path = path;
    return QslLoad::Ok;
}

namespace {

using platform::trimmed;

std::string padded(std::string_view s, std::size_t w) {
    std::string out(s.substr(0, std::min(w, s.size())));
    out.resize(w, ' ');
    return out;
}

// Works out the texts of one card while it is rendered. It holds references to the context and the
// template, so it must not outlive them, and c.qso must be set.
struct CardFields {
    const QslCardContext& c;
    const QslTemplate& t;
    bool escp;

    const QsoRecord& q() const { return *c.qso; }
    std::string_view text(CompanionText which) const { return c.texts ? c.texts->get(which) : std::string_view(); }
    bool utc() const { return (q().time[1] & 0x80) != 0; }
    std::string potbl() const { return std::string(q().potbl.data(), 3); }

    // 0 no suffix, 1 a suffix, 3 a DX QSO logged in UTC with "$DX" in the remarks.
    int portable() const {
        std::string p = potbl();
        // A suffix with its first two places blank counts as none, even when the third is filled.
        if (p[0] == ' ' && p[1] == ' ') return 0;
        auto dx = [](std::string_view r) { return r.find("$DX") != std::string_view::npos; };
        if (utc() && (dx(text(CompanionText::RMKS1)) || dx(text(CompanionText::RMKS2)))) return 3;
        return 1;
    }

    std::string call_with_suffix() const {
        // A whole call kept beside the log, in the same 10 characters (">" when cut).
        if (!c.whole_call.empty()) return whole_call_in(c.whole_call, 10);
        std::string call = q().call_sign();
        std::string p = potbl();
        std::string out;
        int P = portable();
        if (P == 3) {
            // Here the suffix goes in front of the call: "KH6" and "JA1ABC " give "KH6/JA1ABC".
            out = (p[2] == ' ' ? p.substr(0, 2) : p) + "/" + call;
        } else {
            if (call[6] == ' ') call.pop_back();
            // A six-character call and four more columns make 10. A seven-character call reaches
            // 11 and loses the last column below.
            out = call + (P == 0 ? std::string(4, ' ') : "/" + p);
        }
        if (out.size() > 10) out.resize(10);
        return out;
    }

    // The text between the first "%" and the next one (or the end).
    static std::string percent_part(std::string_view r) {
        std::size_t a = r.find('%');
        if (a == std::string_view::npos) return {};
        std::size_t b = r.find('%', a + 1);
        // "A%text%B" gives "text"; without a second "%" the rest of the remark is taken, and
        // without a first the result is empty.
        return std::string(r.substr(a + 1, b == std::string_view::npos ? std::string_view::npos : b - a - 1));
    }

    std::string correction(int n, const std::string& setting) const {
        // Zero or less means no correction, and no command is sent at all.
        if (n <= 0) return {};
        std::string s(1, ESC);
        if (escp) {
            s += '3';
            // ESC/P takes the value as one binary byte. The other printers get the setting as two
            // characters, and there n only decides whether the command is sent.
            s.push_back(static_cast<char>(n & 0xFF));
        } else {
            s += 'T';
            s += padded(setting, 2);
        }
        return s;
    }

    std::string directive(char letter) const {
        const std::string d = date_text(q().date.data());
        const std::string tm = time_text(q().time.data());
        // Stands in when the context has no band texts. It must be a local of the whole function,
        // because band refers to it in the cases below.
        const BandPrintText blank_band;
        const BandPrintText& band = c.band ? *c.band : blank_band;
        const bool rcv_blank = q().qsl[2] == ' ';
        char buf[32];
        switch (letter) {
            case 'C': {
                // For route "M" the call comes from the second remark, six characters after "@",
                // and takes precedence over a whole call. Without an "@" the result is 12 blanks,
                // the columns of six full-width characters.
                if (q().qsl[0] == 'M') {
                    std::string_view r2 = text(CompanionText::RMKS2);
                    std::size_t at = r2.find('@');
                    if (at == std::string_view::npos) return std::string(12, ' ');
                    return full_width_call(padded(r2.substr(at + 1), 6));
                }
                // A whole call kept beside the log in the same six characters (">" when cut).
                if (!c.whole_call.empty()) return full_width_call(whole_call_in(c.whole_call, 6));
                return full_width_call(std::string(q().calls.data(), 6));
            }
            case 'A': return full_width_call(call_with_suffix());
            case 'c': return call_with_suffix();
            case 'y': return d.substr(0, 2);
            case 't': return d.substr(2, 2);
            case 'm': return month_abbreviation(q().date[1]);
            case 'd': return d.substr(4, 2);
            case 'T': return tm.substr(0, 2) + ":" + tm.substr(2, 2);
            case 'u': return utc() ? "UTC" : "JST";
            // U and J share the choice: one prints the mark and the other two blanks, so the form
            // keeps its width. P and S do the same for a received card.
            case 'U': return utc() ? t.mark : "  ";
            case 'J': return utc() ? "  " : t.mark;
            case 'R': return report_text(q().rst.data());
            case 'F': {
                std::string f = padded(freq_text(q().freq.data(), 4), 4);
                if (f[3] == '.') f[3] = ' ';
                return f;
            }
            case 'f': return padded(freq_text(q().freq.data(), 7), 7);
            case 'M': return std::string(q().mode.data(), 3);
            case 'N': std::snprintf(buf, sizeof buf, "%-6lu", static_cast<unsigned long>(c.number)); return buf;
            case 'n': return trimmed(std::string(q().name.data(), 12));
            case 'Q': return trimmed(std::string(text(CompanionText::QTH)));
            case 'q': return portable() ? trimmed(std::string(text(CompanionText::QTH))) : std::string();
            case 'j': {
                std::string code(q().code.data(), 6);
                // The code appears only for a QSO with a suffix and a first character below '5'.
                // The cast makes bytes from 0x80 up count as above it; as negative values they
                // would pass.
                if (portable() == 0 || static_cast<unsigned char>(code[0]) >= '5') return std::string(6, ' ');
                // A letter in the sixth place is blanked, which keeps the width at six.
                if (ascii_letter(code[5])) code[5] = ' ';
                return code;
            }
            // Four columns with or without a suffix, so the text behind stays in place.
            case 'p': return portable() ? "/" + potbl() : std::string(4, ' ');
            case 'I': return percent_part(text(CompanionText::RMKS1));
            case 'i': return percent_part(text(CompanionText::RMKS2));
            case 'r': return band.lines[0];
            case 'a': return band.lines[1];
            case 'k': return band.lines[2];
            case 'K': return c.confirm ? c.comment : std::string();
            case 'P': return rcv_blank ? t.mark : "  ";
            case 'S': return rcv_blank ? "  " : t.mark;
            case 'x': return rcv_blank ? "PSE" : "TNX";
            case 'D':
                std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", c.today.year % 100, c.today.month % 100,
                              c.today.day % 100);
                return buf;
            case 'V': return "3.41i";
            case '@':
                return c.adjustments ? correction(c.adjustments->print_start(), c.adjustments->print_start_text())
                                     : std::string();
            case '$':
                return c.adjustments ? correction(c.adjustments->line_pitch(), c.adjustments->line_pitch_text())
                                     : std::string();
            case '\\':
                // A negative margin counts as 0 here, before the conversion to an unsigned size.
                return std::string(
                    static_cast<std::size_t>(c.adjustments ? std::max(0, c.adjustments->left_margin()) : 0), ' ');
            default: return {};
        }
    }
};

// Collects text so that a stretch goes to the printer in one call with one mode. Changing the mode
// does not touch bytes already collected, so they have to be flushed first or they are printed in
// the new one.
class Pending {
public:
    Pending(Printer& p) : p_(p) {}
    // Adds bytes that belong together; a stretch that would pass the limit is printed first.
    void add(std::string_view bytes, int mode) {
        // The stretch printed early to make room goes out in the mode given with the new bytes.
        if (text_.size() + bytes.size() > QSL_PENDING_MAX && !text_.empty()) flush(mode);
        // A piece longer than the limit is cut to it.
        text_.append(bytes.substr(0, QSL_PENDING_MAX));
    }
    void flush(int mode) {
        printer_write_text(p_, mode, text_);
        text_.clear();
    }

private:
    Printer& p_;
    std::string text_;
};

}  // namespace

// Walks the joined text once and collects output in pending, stepping over the same command
// lengths as check_text. The two must change together, or the loader accepts definitions that
// print differently from what it checked.
void render_qsl_template(Printer& p, const QslTemplate& t, const QslCardContext& c) {
    const std::string& s = t.text;
    const std::string& cls = t.classes;
    CardFields fields{c, t, p.escp()};
    Pending pending(p);
    int mode = t.default_mode;
    std::size_t i = t.start;
    while (i < s.size() && i < QSL_TEMPLATE_MAX + 1) {
        const char ch = s[i];
        const bool single = cls[i] == 'A';
        const bool has_next = i + 1 < s.size();
        const char n = has_next ? s[i + 1] : '\0';
        // True for the first four bytes of the whole text. As the template starts at 2 or 3, this
        // touches at most its first two bytes; commands there do not flush what is pending.
        const bool early = i + 1 <= 4;
        // The last byte has nothing after it, so a command character there is printed as text.
        if (!single || !has_next || (ch != '~' && ch != '^' && ch != '!' && ch != '&')) {
            // A double-byte character goes whole.
            std::size_t len = cls[i] == '1' && has_next ? 2 : 1;
            pending.add(std::string_view(s).substr(i, len), mode);
            i += len;
            continue;
        }
        if (ch == '~') {
            if (n >= '1' && n <= '8') {
                if (early) {
                    ++i;  // the "~" is dropped, the digit is text
                } else {
                    // The digit stands behind the text it enlarges: everything pending before "~3"
                    // is printed in mode 30. The variable mode is unchanged, so the text that
                    // follows returns to the mode in force.
                    pending.flush(10 * (n - '0'));
                    i += 2;
                }
            } else {
                pending.add("~", mode);
                ++i;
            }
            continue;
        }
        if (ch == '^') {
            i += 2;
            switch (n) {
                case 'R':
                    pending.add("\r\n", mode);
                    // The line end is collected first and leaves together with its line.
                    if (!early) pending.flush(mode);
                    break;
                case 'K':
                    if (!early) pending.flush(mode);
                    // Ends the raw stretch that another "^" command began and returns to the mode
                    // from the head of the definition.
                    mode = t.default_mode;
                    pending.add(p.escp() ? std::string_view("\x1C&")
                                         : std::string_view("\x1B"
                                                            "K"),
                                mode);
                    break;
                case 'F':
                    // The closing sequence below goes straight to the printer, past pending, so
                    // the collected text has to leave before it.
                    if (!early) pending.flush(mode);
                    printer_write_text(p, PRINT_MODE_RAW,
                                       p.escp() ? "\x1BP\x1B"
                                                  "2\r\n\f"
                                                : "\x1BH\x1B"
                                                  "A\r\n\f");
                    break;
                case '^': pending.add("^", mode); break;
                default: {
                    if (!early) pending.flush(mode);
                    // Raw mode lasts until the next ^K, so text and directives after the command
                    // are sent raw as well.
                    mode = PRINT_MODE_RAW;
                    const char cmd[2] = {ESC, n};
                    // The array has no terminating zero, so the length must be given.
                    pending.add(std::string_view(cmd, 2), mode);
                    break;
                }
            }
            continue;
        }
        if (ch == '&') {
            // Both digits are looked up only if they lie inside the text; -1 turns the "&" into
            // plain text below.
            int hi = i + 2 < s.size() ? hex_value(s[i + 2]) : -1;
            int lo = i + 3 < s.size() ? hex_value(s[i + 3]) : -1;
            if (n == 'H' && hi >= 0 && lo >= 0) {
                const char b = static_cast<char>(hi * 16 + lo);  // 0 included: texts are counted
                pending.add(std::string_view(&b, 1), mode);
                i += 4;
            } else {
                pending.add("&", mode);
                ++i;
            }
            continue;
        }
        // '!'
        if (DIRECTIVES.find(n) != std::string_view::npos && cls[i + 1] == 'A') {
            // Added as one piece, so a field is not split between two stretches; an empty field
            // adds nothing.
            pending.add(fields.directive(n), mode);
            i += 2;
        } else {
            pending.add("!", mode);
            ++i;
        }
    }
    // What follows the last ^R or ^F is not printed (the loader refuses such a definition).
}

}  // namespace tarnik
