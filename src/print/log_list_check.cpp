/*
 * Walks the raw bytes of a definition line by line, following the same areas as the reader in
 * log_list.cpp, and stops at the first line it must refuse. Each line is first tested for length
 * and broken bytes, then counted against the slots of its area, and the record template also has
 * its numbers tested. The line rules and their order must stay in step with
 * parse_log_list_definition, or a file could pass here and be read differently there.
 */
#include "print/log_list_check.h"

#include <cstdint>

#include "console/charset.h"
#include "print/log_list.h"
#include "platform/text.h"

namespace tarnik {

namespace {

constexpr std::size_t DEFINITION_LINE_MAX = 254;  // what the line reader's 256-byte buffer holds

// Returns false so that a caller can record the problem and leave in one statement.
bool refuse(LogListProblem& p, int line, std::string what) {
    p.line = line;
    p.what = std::move(what);
    return false;
}

// char may be signed; without the cast a lead byte such as 0x81 would be negative.
std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

using platform::is_digit;

// Digits at pos: how many (pos moves past them).
std::size_t digits_at(std::string_view t, std::size_t& pos) {
    const std::size_t from = pos;
    while (pos < t.size() && is_digit(t[pos])) ++pos;
    return pos - from;
}

// The record template's directives with numbers: !c d, !N n, !Q n, !R a,b, !K a,b, !X a,b.
bool check_directives(std::string_view t, int line, LogListProblem& p) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // The caller has already made sure that each lead byte has its trail byte, so two bytes
        // can be skipped.
        if (is_sjis_lead(byte_at(t, i))) {
            ++i;
            continue;
        }
        if (t[i] != '!' || i + 1 >= t.size()) continue;
        const char d = t[i + 1];
        // !c is passed over because its digit is optional and is at most one.
        if (d != 'N' && d != 'Q' && d != 'R' && d != 'K' && d != 'X') continue;
        std::size_t pos = i + 2;
        const std::string name = std::string("!") + d;
        const std::size_t first = digits_at(t, pos);
        // !N and !Q without digits pass; the reader takes that as 0 characters.
        if (first > 3) return refuse(p, line, name + " の数値が大きすぎます");
        if (d == 'R' || d == 'K' || d == 'X') {
            if (first == 0) return refuse(p, line, name + " の後に数字がありません（" + name + "a,b）");
            if (pos < t.size()) ++pos;  // any one separator
            const std::size_t second = digits_at(t, pos);
            if (second == 0) return refuse(p, line, name + " の二つ目の数字がありません（" + name + "a,b）");
            if (second > 3) return refuse(p, line, name + " の数値が大きすぎます");
        }
        // The loop adds 1, so the scan goes on right after the numbers: for "!R0,20" at 0, pos is
        // 6 and i becomes 5.
        i = pos - 1;
    }
    return true;
}

enum class Area { Format, Header, Record, Footer };

}  // namespace

bool check_log_list_definition(std::string_view bytes, LogListProblem& problem) {
    problem = LogListProblem{};
    // Nothing after the end mark is checked.
    if (std::size_t eof = bytes.find('\x1A'); eof != std::string_view::npos) bytes = bytes.substr(0, eof);
    Area area = Area::Format;
    std::size_t headers = 0, records = 0, footers = 0;
    // Comment lines count too, so the number matches what an editor shows.
    int number = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t end = bytes.find('\n', pos);
        std::string_view line = bytes.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        // The CR is not part of the 254 bytes.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        ++number;
        if (line.size() > DEFINITION_LINE_MAX) return refuse(problem, number, "行が長すぎます（254バイトまで）");
        for (std::size_t j = 0; j < line.size(); ++j) {
            const std::uint8_t b = byte_at(line, j);
            // The reader takes its buffer as a C string, which a NUL would cut short.
            if (b == 0) return refuse(problem, number, "使えないバイト &H00 があります");
            if (is_sjis_lead(b)) {
                if (j + 1 >= line.size() || !is_sjis_trail(byte_at(line, j + 1)))
                    return refuse(problem, number, "全角文字が途中で切れています");
                ++j;
            }
        }
        // An empty line is a plain line and uses up a slot.
        const char c = line.empty() ? '\0' : line[0];
        // These lines take no slot and leave the area alone.
        if (c == ';' || line.substr(0, 3) == "#FF" || line.substr(0, 2) == "#T") {
        } else if (is_digit(c) && area == Area::Format) {
            area = Area::Header;
        } else if (is_digit(c)) {
        } else if (c == 'B') {
            area = Area::Record;
            // The reader clears its record lines at each "B", so the count restarts too.
            records = 0;
        } else if (c == 'E') {
            area = Area::Footer;
            footers = 0;
        } else if (area == Area::Format) {
            // Not counted as a header, so 14 header lines may still follow.
            area = Area::Header;  // a plain line in the format line's place
        } else if (area == Area::Header) {
            if (++headers > LOG_LIST_HEADER_LINES) return refuse(problem, number, "見出しの行が多すぎます（14行まで）");
        } else if (area == Area::Record) {
            if (++records > 1 + LOG_LIST_MORE_RECORD_LINES)
                return refuse(problem, number, "明細の行が多すぎます（Bの後4行まで）");
            // Only the template is tested, since record directives are not replaced in the lines
            // after it.
            if (records == 1 && !check_directives(line, number, problem)) return false;
        } else if (++footers > LOG_LIST_FOOTER_LINES) {
            return refuse(problem, number, "フッタの行が多すぎます（Eの後20行まで）");
        }
        // The last line may lack its LF; when it has one, pos reaches the end and no extra empty
        // line is counted.
        if (end == std::string_view::npos) break;
        pos = end + 1;
    }
    return true;
}

}  // namespace tarnik
