// The log-list definition engine: reading and checking, record directives and page parts.
#include "print/log_list.h"

#include <cstdio>

#include "console/charset.h"
#include "db/text_file.h"
#include "platform/file.h"
#include "print/log_list_check.h"
#include "platform/text.h"

namespace tarnik {

namespace {

constexpr char ESC = 0x1B;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "^" is ESC, "&H" and two hex digits one byte; the first "&H" ends the text, and a 0 byte
// (invalid digits give one) ends it there.
std::string decode_prefix(std::string_view s) {
    // A lone "&", or one before another character, is copied as it is. "^&H40" gives the two bytes
    // 1B 40, and whatever follows those digits on the line is dropped.
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '^') {
            out.push_back(ESC);
        } else if (s[i] == '&' && i + 1 < s.size() && s[i + 1] == 'H') {
            int hi = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
            int lo = i + 3 < s.size() ? hex_digit(s[i + 3]) : -1;
            int b = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
            if (b != 0) out.push_back(static_cast<char>(b));
            break;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The part of the file a plain line belongs to. It starts at Format and leaves it at the first
// format or plain line; "B" and "E" then switch it wherever they stand.
enum class Area { Format, Header, Record, Footer };

}  // namespace

bool parse_log_list_definition(const std::string& path, LogListDefinition& out) {
    TextFile f;
    if (text_open(f, path, "r") != 0) return false;
    // Cleared only once the file is open, so a failed open leaves the caller's definition as it
    // was.
    out = LogListDefinition{};
    out.path = path;
    Area area = Area::Format;
    char buf[256];
    while (text_read_line(buf, sizeof buf, f) == 0) {
        std::string line(buf);
        char c = line.empty() ? '\0' : line[0];
        if (c == ';') continue;
        // A digit line after the first still replaces the mode and the page prefix but does not
        // move the area, so no header, record or footer line can begin with a digit.
        if (c >= '0' && c <= '9') {
            out.mode = c - '0';
            out.page_prefix = decode_prefix(std::string_view(line).substr(1));
            if (area == Area::Format) area = Area::Header;
        } else if (line.compare(0, 3, "#FF") == 0) {
            out.form_feed = false;
        } else if (line.compare(0, 2, "#T") == 0) {
            out.keep_trailing_blanks = true;
        } else if (c == 'B') {
            // A second "B" drops the template and the further lines gathered so far, while the
            // header lines stay.
            out.record_prefix = decode_prefix(std::string_view(line).substr(1));
            out.has_template = false;
            out.record_template.clear();
            out.more_record_lines.clear();
            area = Area::Record;
        } else if (c == 'E') {
            out.footer_prefix = decode_prefix(std::string_view(line).substr(1));
            out.footer_lines.clear();
            area = Area::Footer;
        } else {
            switch (area) {
                case Area::Format:
                    // Stored where the format line goes: its first byte is read as the mode.
                    out.mode = (c >= '0' && c <= '9') ? c - '0' : -1;
                    // The first byte is dropped and the rest is kept undecoded, "^" included. The
                    // test for an empty line is needed because substr(1) on an empty string
                    // throws.
                    out.page_prefix = line.empty() ? std::string() : line.substr(1);
                    area = Area::Header;
                    break;
                case Area::Header:
                    // Lines past the slots are dropped here without a word;
                    // read_log_list_definition refuses such a file through its check.
                    if (out.header_lines.size() < LOG_LIST_HEADER_LINES) out.header_lines.push_back(line);
                    break;
                case Area::Record:
                    if (!out.has_template) {
                        out.record_template = line;
                        out.has_template = true;
                    } else if (out.more_record_lines.size() < LOG_LIST_MORE_RECORD_LINES) {
                        out.more_record_lines.push_back(line);
                    }
                    break;
                case Area::Footer:
                    if (out.footer_lines.size() < LOG_LIST_FOOTER_LINES) out.footer_lines.push_back(line);
                    break;
            }
        }
    }
    text_close(f);
    return true;
}

LogListRead read_log_list_definition(const std::string& path, LogListDefinition& out, LogListProblem& problem) {
    problem = LogListProblem{};
    // The check works on the raw bytes in a second read, because the parsed lines no longer show
    // what was cut or ignored.
    if (!parse_log_list_definition(path, out)) return LogListRead::NotOpened;
    // A definition that would list something other than it says is refused whole.
    std::vector<std::uint8_t> bytes;
    if (platform::read_whole_file(path, bytes) != 0) {
        problem.line = 1;
        problem.what = "読み込めません";
    }
    // The order matters: the check clears the problem when it starts, so running it after a failed
    // read would wipe the reason set above.
    if (problem.line != 0 ||
        !check_log_list_definition(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                   problem)) {
        out = LogListDefinition{};
        return LogListRead::Refused;
    }
    return LogListRead::Loaded;
}

namespace {

std::string text_of(const char* bytes, std::size_t n) { return std::string(bytes, n); }

// The call sign and its portable suffix as a list shows them, cut to 10 (or d) characters;
// a whole call kept beside the log in their place.
std::string call_with_suffix(const LogListRecord& r, int d, std::string_view whole_call) {
    // The whole call wins over everything below: neither the suffix nor the $DX order is looked
    // at.
    if (!whole_call.empty()) return whole_call_in(whole_call, d > 0 ? static_cast<std::size_t>(d) : 10);
    const QsoRecord& q = *r.qso;
    std::string potbl = text_of(q.potbl.data(), 3);
    // p selects the layout: 0 no suffix, 1 suffix after the call, 3 suffix before it.
    int p = (potbl[0] == ' ' && potbl[1] == ' ') ? 0 : 1;
    bool utc = (q.time[1] & 0x80) != 0;
    // The prefix order needs the UTC bit of the time, a "$DX" in either remark and no width digit,
    // so "!c" and "!C" can show it but "!c8" cannot.
    if (utc && d == 0 && r.texts) {
        auto has_dx = [](std::string_view t) { return t.find("$DX") != std::string_view::npos; };
        if (has_dx(r.texts->get(CompanionText::RMKS1)) || has_dx(r.texts->get(CompanionText::RMKS2))) p = 3;
    }
    std::string call = q.call_sign();
    std::string out;
    if (p == 3) {
        // A blank third character is left out: "W1 " and "ABCDEF" give "W1/ABCDEF".
        out = (potbl[2] == ' ' ? potbl.substr(0, 2) : potbl) + "/" + call;
    } else {
        // A seventh blank is removed so that the slash follows the call directly: "ABCDEF " with
        // suffix "1  " gives "ABCDEF/1  ", ten characters. Without a suffix six blanks fill the
        // column before the cut to 10.
        if (call.size() == 7 && call[6] == ' ') call.pop_back();
        out = call + (p == 0 ? std::string(6, ' ') : "/" + potbl);
    }
    out.resize(std::min<std::size_t>(out.size(), 10));
    if (d > 0 && out.size() > static_cast<std::size_t>(d)) out.resize(static_cast<std::size_t>(d));
    return out;
}

// A decimal number at pos (no digit: 0); pos moves past it.
int read_number(std::string_view t, std::size_t& pos) {
    // Digits are taken only while v is below 100000, so v stays under 1000000 and the sums the
    // callers make of two numbers cannot overflow an int.
    int v = 0;
    while (pos < t.size() && t[pos] >= '0' && t[pos] <= '9' && v < 100000) v = v * 10 + (t[pos++] - '0');
    return v;
}

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, std::min(width, text.size())));
    s.resize(width, ' ');
    return s;
}

// Goes into the listed line in place of the text when the numbers of !R, !K or !X are out of
// range.
const char* const WRONG_RANGE = "指定ﾐｽ";

// RMKS from character a, b characters ("a,b" with any one separator).
std::string remarks_part(std::string_view remarks, std::string_view t, std::size_t& pos) {
    // The start counts from 0: "0,20" is the first 20 characters. Both numbers are consumed before
    // the range is tested, so they do not show up as text after the error.
    int a = read_number(t, pos);
    if (pos < t.size()) ++pos;
    int b = read_number(t, pos);
    if (a + b > static_cast<int>(COMPANION_RMKS_MAX)) return WRONG_RANGE;
    // Padding to full length first keeps the start inside the string and gives the column its full
    // b characters even for a short remark.
    return padded(remarks, COMPANION_RMKS_MAX).substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b));
}

std::string directive(char letter, const LogListRecord& r, std::string_view t, std::size_t& pos,
                      std::string_view whole_call) {
    // The QSO is dereferenced for each directive, so a record without one fits only a template
    // that has none.
    const QsoRecord& q = *r.qso;
    static const CompanionEntry no_texts{};
    const CompanionEntry& texts = r.texts ? *r.texts : no_texts;
    char buf[32];
    switch (letter) {
        // At least six columns, left-aligned: 42 becomes "42" and four blanks, while a seven-digit
        // number pushes the rest of the line to the right.
        case 'n': std::snprintf(buf, sizeof buf, "%-6lu", static_cast<unsigned long>(r.number)); return buf;
        case 'c': {
            int d = 0;
            // One digit at most is the width: "!c10" means width 1 followed by the text "0".
            if (pos < t.size() && t[pos] >= '1' && t[pos] <= '9') d = t[pos++] - '0';
            return call_with_suffix(r, d, whole_call);
        }
        case 'C': return full_width_text(call_with_suffix(r, 0, whole_call));
        case 'd':
            std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", q.date[0] & 0x7F, q.date[1] % 100, q.date[2] % 100);
            return buf;
        case 't':
        case 'T':
            // The top bit of the minute byte marks UTC and is masked off for the minutes: hour 9
            // with minute byte 0x9E gives "09:30U". !T puts a blank in place of the letter, so the
            // width is the same.
            std::snprintf(buf, sizeof buf, "%02d:%02d%c", q.time[0] % 100, (q.time[1] & 0x7F) % 100,
                          letter == 'T'        ? ' '
                          : (q.time[1] & 0x80) ? 'U'
                                               : 'J');
            return buf;
        case 'h': return report_text(q.rst.data());
        case 'm': return report_text(q.rst.data() + 2);
        case 'f': {
            std::string f = freq_text(q.freq.data(), 4);
            f.resize(4, ' ');
            // A dot in the fourth column has no digit after it and becomes a blank: "144." is
            // listed as "144 ".
            if (f[3] == '.') f[3] = ' ';
            return f;
        }
        case 'F': return padded(freq_text(q.freq.data(), 7), 7);
        case 'M': return text_of(q.mode.data(), 3);
        case 'j': return text_of(q.code.data(), 6);
        case 'J': {
            std::string c = text_of(q.code.data(), 6);
            // A letter in the last place is blanked and the width kept: "13001A" becomes "13001 ".
            if ((c[5] >= 'A' && c[5] <= 'Z') || (c[5] >= 'a' && c[5] <= 'z')) c[5] = ' ';
            return c;
        }
        case 'g': return text_of(q.gl.data(), 6);
        case 'q': return std::string(1, q.qsl[0]);
        case 's': return std::string(1, q.qsl[1]);
        case 'r': return std::string(1, q.qsl[2]);
        case 'N': {
            // "!N20" still takes 12 bytes, and "!N" without a number takes none.
            int n = std::min(read_number(t, pos), 12);
            return text_of(q.name.data(), static_cast<std::size_t>(n));
        }
        case 'Q': {
            int n = std::min(read_number(t, pos), static_cast<int>(COMPANION_QTH_MAX));
            return padded(texts.get(CompanionText::QTH), COMPANION_QTH_MAX).substr(0, static_cast<std::size_t>(n));
        }
        case 'R': return remarks_part(texts.get(CompanionText::RMKS1), t, pos);
        case 'K': return remarks_part(texts.get(CompanionText::RMKS2), t, pos);
        case 'X': {
            int a = read_number(t, pos);
            if (pos < t.size()) ++pos;
            int b = read_number(t, pos);
            if (a >= 219) return WRONG_RANGE;
            std::string out;
            // Start a counts from 0, so "!X10,5" copies bytes 10 to 14. The end of the form or a
            // NUL byte stops it early, without padding.
            for (int i = a; i < a + b && i < static_cast<int>(r.form.size()); ++i) {
                if (r.form[static_cast<std::size_t>(i)] == '\0') break;
                out.push_back(r.form[static_cast<std::size_t>(i)]);
            }
            return out;
        }
        default: return {};
    }
}

// Must agree with the cases of directive(): a letter missing here is printed as text together with
// its "!", and one without a case there would vanish from the line.
constexpr std::string_view DIRECTIVE_LETTERS = "ncCdtThmfFMjJgqsrNQRKX";

}  // namespace

std::string log_list_record_line(std::string_view t, const LogListRecord& r, std::string_view whole_call) {
    std::string out;
    std::size_t pos = 0;
    while (pos < t.size() && out.size() < LOG_LIST_LINE_MAX) {
        char c = t[pos++];
        // A "!" that starts no directive is copied alone and the next character is looked at
        // afresh, so "!!n" gives "!" and then the number.
        if (c == '!' && pos < t.size() && DIRECTIVE_LETTERS.find(t[pos]) != std::string_view::npos) {
            char letter = t[pos++];
            out += directive(letter, r, t, pos, whole_call);
        } else {
            out.push_back(c);
        }
    }
    // The loop tests the length only before each step, so the last directive may run past the
    // limit.
    if (out.size() > LOG_LIST_LINE_MAX) out.resize(LOG_LIST_LINE_MAX);
    return out;
}

// !T here is the clock with seconds, not the QSO's time as in a record template. 5 March 2031 is
// "31-03-05" for !D.
std::string log_list_page_line(std::string_view t, const platform::DateTime& now) {
    std::string out;
    char buf[16];
    for (std::size_t pos = 0; pos < t.size() && out.size() < LOG_LIST_LINE_MAX; ++pos) {
        if (t[pos] == '!' && pos + 1 < t.size() && (t[pos + 1] == 'D' || t[pos + 1] == 'T')) {
            if (t[pos + 1] == 'D') {
                std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", now.year % 100, now.month, now.day);
            } else {
                std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", now.hour, now.minute, now.second);
            }
            out += buf;
            ++pos;
        } else {
            out.push_back(t[pos]);
        }
    }
    if (out.size() > LOG_LIST_LINE_MAX) out.resize(LOG_LIST_LINE_MAX);
    return out;
}

// The definition is held by reference and must outlive the engine. A page size below 1 becomes 5.
LogListEngine::LogListEngine(const LogListDefinition& def, ListTarget target, int records_per_page)
    : def_(def), target_(std::move(target)), per_page_(records_per_page < 1 ? 5 : records_per_page) {}

void LogListEngine::send_text(std::string_view text) { printer_write_text(*target_.printer, def_.mode, text); }

// The output file is preferred when both are set. Call it only when to_file() holds: with neither
// set, calling the empty function throws.
void LogListEngine::write_file(std::string_view bytes) {
    if (target_.file) target_.file->write(bytes);
    else target_.text(bytes);
}

void LogListEngine::write_file_line(std::string_view text) {
    write_file(text);
    write_file("\r\n");
}

void LogListEngine::page_part(const std::string& prefix, const std::vector<std::string>& lines) {
    // The clock is read once, so all lines of one part carry the same time.
    const platform::DateTime t = now();
    for (const std::string& line : lines) {
        std::string text = log_list_page_line(line, t);
        // Files get the text alone; prefixes and the margin are for the printer.
        if (target_.to_file()) {
            write_file_line(text);
            continue;
        }
        // The prefix is repeated before every line and sent raw, so the print mode does not touch
        // its control bytes.
        if (!prefix.empty()) printer_write_text(*target_.printer, PRINT_MODE_RAW, prefix);
        // A line that starts with a carriage return gets no margin.
        if (text.empty() || text[0] != '\r') send_text(target_.margin);
        send_text(text + "\r\n");
    }
}

void LogListEngine::emit_header() { page_part(def_.page_prefix, def_.header_lines); }

void LogListEngine::emit_footer() {
    page_part(def_.footer_prefix, def_.footer_lines);
    // "#FF" suppresses only the form feed; the footer lines above are still written.
    if (!def_.form_feed) return;
    if (target_.to_file()) {
        write_file("\f\r\n");
    } else {
        printer_write_text(*target_.printer, PRINT_MODE_RAW, "\r\n\f");
    }
}

void LogListEngine::emit_record(const LogListRecord& r) {
    // An empty whole call makes the call directives fall back to the record's own call and suffix.
    std::string line = log_list_record_line(def_.record_template, r,
                                            whole_calls && r.qso ? whole_calls->of(*r.qso) : std::string_view());
    if (target_.to_file()) {
        // "#T" matters only here: the printer branch trims in any case.
        write_file_line(def_.keep_trailing_blanks ? line : platform::trimmed(line));
    } else {
        if (!def_.record_prefix.empty()) printer_write_text(*target_.printer, PRINT_MODE_RAW, def_.record_prefix);
        send_text(target_.margin);
        send_text(platform::trimmed(line));
        printer_byte(*target_.printer, '\r');
        printer_byte(*target_.printer, '\n');
    }
    // The further lines pass through page_part, so only !D and !T work in them; a record directive
    // such as !c would be printed as it stands.
    page_part(def_.record_prefix, def_.more_record_lines);
}

}  // namespace tarnik
