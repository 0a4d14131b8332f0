/*
 * Makes the award lists: entries worked, with their calls ('Y'), not worked ('M') or not confirmed
 * ('C'). write_list walks the master index over the entries of one kind; for each, collect gathers
 * the matching QSOs through the code index, and the list type decides whether a line is written.
 * The file and printer versions differ in the ListSink they hand to write_list. wkd_cfm_heading
 * also tidies the band letters that qso_counts tests. Each index keeps a current place, so nothing
 * else may move the master index while a list runs.
 */
#include "awards/wkd_cfm_list.h"

#include <cstdio>
#include <cstring>

#include "awards/award_printer.h"
#include "db/band_marks.h"
#include "db/master_lookup.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "platform/clock.h"

namespace tarnik {

namespace {

// Looked up by band letter less 'A', the numbering by which qso_counts turns a band into its
// letter: 'A' is 1.9, 'E' is 14, 'O' is 5600.
const char* const ASCII_BAND_LABELS[BAND_COUNT] = {"1.9", "3.5", "7",   "10",  "14",   "18",   "21",  "24",
                                                   "28",  "50",  "144", "430", "1200", "2400", "5600"};

// The columns of a full line of the wide list: the mark text and code (12), four blanks, the
// QTH (34) and six slots of three blanks and eleven characters.
constexpr int WIDE_LINE_COLUMNS = 12 + 4 + 34 + 6 * 14;

// A rule of the file list: line characters (two columns each) across a full line.
std::string rule_line() {
    std::string r;
    for (int i = 0; i < WIDE_LINE_COLUMNS / 2; ++i) r += "─";
    return r;
}

void trim_trailing(std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
}

// The number of code characters a QSO must share with an entry of this kind.
std::size_t match_length(char flg) { return flg == '4' ? 4 : flg == '5' ? 5 : 6; }

// Compares byte by byte, the first weighing most, so dates must be stored year, month, day.
bool date_before(const std::array<std::uint8_t, 3>& a, const std::array<std::uint8_t, 3>& b) {
    return std::memcmp(a.data(), b.data(), 3) < 0;
}

// Entries of kinds '4' and '5' are matched on four or five characters only, so other kinds of code
// can share them; the kinds named here are kept out.
bool qso_counts(const QsoRecord& q, const WkdCfmSelection& sel) {
    const int kind = code_kind(q.code.data());
    if (sel.flg == '4' && (kind == 5 || kind == 7)) return false;
    if (sel.flg == '5' && kind == 6) return false;
    if (sel.mode != "   " && std::string_view(q.mode.data(), 3) != std::string_view(sel.mode).substr(0, 3))
        return false;
    // A leading 'P' takes all bands. Otherwise the QSO's band must be among the letters, index 3
    // being 'D', and a frequency in no band does not count.
    if (sel.bands[0] != 'P') {
        const BandIndex b = band_of_frequency(freq_text(q.freq.data(), 7));
        if (b == NO_BAND || sel.bands.find(static_cast<char>('A' + b)) == std::string::npos) return false;
    }
    if (q.qsl[0] == 'P') return false;
    const std::array<std::uint8_t, 3> zero{};
    // Both ends are inclusive. A zero start date leaves the start open, but the end date is
    // applied as it stands, so zero there shuts out QSOs with any later date.
    if (sel.date_from != zero && date_before(q.date, sel.date_from)) return false;
    if (date_before(sel.date_to, q.date)) return false;
    return true;
}

struct EntryQsos {
    std::array<std::string, 6> slots;
    bool confirmed = false;
    bool worked() const { return slots[0] != std::string(11, ' '); }
};

// The QSOs of one master entry through the QSO "CODE" index. False when stopped.
bool collect(AwardsFiles& f, const MasterRecord& e, const WkdCfmSelection& sel, EntryQsos& out,
             const std::function<bool()>& stop) {
    out.slots.fill(std::string(11, ' '));
    out.confirmed = false;
    const std::size_t L = match_length(sel.flg);
    const std::string_view prefix(e.code.data(), L);
    std::uint8_t data[QSO_DATA_LENGTH];
    QsoRecord q;
    std::size_t n = 0;
    for (std::uint32_t r = ndx_seek(*f.code, prefix, static_cast<int>(L)); r != 0; r = ndx_next(*f.code)) {
        // Keys come in order, so those sharing the prefix stand together and the first other one
        // ends the search.
        if (ndx_current_key(*f.code).substr(0, L) != prefix) break;
        if (stop && stop()) return false;
        if (dbf_read(*f.qso, r, data) != err::OK) continue;
        qso_unpack(data, q);
        // The record's own code is compared as well as the key, so an index entry that disagrees
        // with its record is not counted.
        if (std::string_view(q.code.data(), L) != prefix || !qso_counts(q, sel)) continue;
        // Only the first six QSOs get a slot, but the loop goes on: a card on the seventh still
        // confirms the entry, though no slot shows its star.
        if (n < 6) {
            // A mark, six characters of call, "/" and three of potbl make 11; without a potbl four
            // blanks keep the next slot in its column.
            std::string slot = " " + std::string(q.calls.data(), 6);
            if (q.potbl == std::array<char, 3>{' ', ' ', ' '}) slot += "    ";
            else slot += "/" + std::string(q.potbl.data(), 3);
            // A whole call kept beside the log in the same ten characters (">" when cut).
            if (f.whole_calls)
                if (const std::string& whole = f.whole_calls->of(q); !whole.empty())
                    slot = " " + whole_call_in(whole, 10);
            out.slots[n] = slot;
        }
        if (q.qsl[2] != ' ') {
            out.confirmed = true;
            if (n < 6) out.slots[n][0] = '*';
        }
        ++n;
    }
    return true;
}

bool has_star(const MasterRecord& e) {
    const std::string_view qth(e.qth.data(), e.qth.size());
    // The second byte of a Shift-JIS character is 0x40 or above, so it cannot be mistaken for '*'
    // and a byte search will do.
    if (qth.find('*') != std::string_view::npos) return true;
    // "＊" as whole Shift-JIS characters only.
    for (std::size_t i = 0; i + 1 < qth.size(); ++i) {
        const auto c = static_cast<unsigned char>(qth[i]);
        if (sjis_lead(c)) {
            if (qth.substr(i, 2) == "＊") return true;
            // Skips the second byte, so the end of one character and the start of the next are not
            // read as a star.
            ++i;
        }
    }
    return false;
}

MasterRecord read_master(DbfTable& t, std::uint32_t n) {
    std::uint8_t data[MASTER_DATA_LENGTH];
    if (const ErrorCode rc = dbf_read(t, n, data); rc != err::OK) raise_fatal(rc, 0, t.path);
    MasterRecord r;
    master_unpack(data, r);
    return r;
}

// The next entry of "FLG+CODE" that the slot shows (hidden DX prefix entries passed over).
std::uint32_t next_shown(IndexFile& x, std::uint32_t r) {
    while (r != 0 && master_code_hidden(ndx_current_key(x).substr(1, 6).data())) r = ndx_next(x);
    // 0 at the end of the index. The entry may be of another kind, which write_list checks through
    // of_kind.
    return r;
}

}  // namespace

std::string wkd_cfm_heading(WkdCfmSelection& sel) {
    // Changes the caller's selection: the letters are padded or cut to 13, and unless 'P' leads,
    // those outside A to O are blanked. "CE" with mode "CW " gives "7 14 MHz  CW".
    sel.bands.resize(13, ' ');
    std::string h;
    if (sel.bands[0] == 'P') {
        h = "ｵｰﾙﾊﾞﾝﾄﾞ  ";
    } else {
        for (char& c : sel.bands) {
            if (c >= 'A' && c <= 'O') h += std::string(ASCII_BAND_LABELS[c - 'A']) + " ";
            else c = ' ';
        }
        h += "MHz  ";
    }
    h += sel.mode;
    trim_trailing(h);
    return h;
}

namespace {

// Where the list goes: a text file as it stands, or the printer with its left margin, print
// modes, page start sequence and rules.
struct ListSink {
    // Neither pointer is owned. file is tested first; without it printer must be set.
    TextFile* file = nullptr;
    AwardPrinter* printer = nullptr;
    bool ten_inch = false;
    std::string margin;  // CR LF and the left margin (the printer's "M")

    void write(const std::string& s) const { text_write_string(s.c_str(), *file); }
    // A line that starts with CR LF: to the file as it is, to the printer after M.
    void line(const std::string& s, int mode) const {
        if (file) return write(s);
        printer->print(margin, mode);
        // Drops the CR LF that the margin has already supplied; a line shorter than two characters
        // would throw.
        printer->print(s.substr(2), mode);
    }
    void page_end() const {
        if (file) write("\r\n\f");
        else printer->send_raw("\r\n\f");
    }
    // False: the printer was not ready and the operator gave up.
    bool page_start(const std::string& heading, char type) const {
        const platform::DateTime t = platform::jst_now();
        char date[64];
        std::snprintf(date, sizeof date, "%02d-%02d-%02d  %02d:%02d:%02d          ", t.year % 100, t.month, t.day,
                      t.hour, t.minute, t.second);
        // Each "CALL n" stands over the call sign of its slot.
        const char* const header =
            "      CODE       Ｑ    Ｔ    Ｈ                       CALL 1        CALL 2        CALL 3        "
            "CALL 4        CALL 5        CALL 6";
        if (file) {
            write("\r\n  " + std::string(date) + heading);
            if (type == 'Y') write("\r\n" + rule_line() + "\r\n" + header + "\r\n" + rule_line());
            return true;
        }
        if (!printer->ready()) return false;
        // The literals are split because a hex escape takes in all the hex digits after it:
        // unsplit, the "2" or "A" would become part of the escape.
        printer->send_raw(printer->type() == 2 ? "\r\n\x1bU0\x1b"
                                                 "2\x1bP"
                                               : "\r\n\x1b]\x1b"
                                                 "A\x1bH");
        printer->print(margin + "  " + date + heading, 1);
        if (type == 'Y') {
            // write_list picks the mode of its lines by the same test, so the head and the columns
            // below it stay in step.
            const int mode = ten_inch ? 0 : 1;
            const int width = ten_inch ? 94 : WIDE_LINE_COLUMNS;
            printer->print(margin, mode);
            printer->rule(width);
            printer->print(margin, mode);
            printer->print(ten_inch ? "      CODE       Ｑ  Ｔ  Ｈ           CALL 1        CALL 2        CALL 3        "
                                      "CALL 4        CALL 5        CALL 6"
                                    : header,
                           mode);
            printer->print(margin, mode);
            printer->rule(width);
        }
        return true;
    }
};

WkdCfmResult write_list(AwardsFiles& f, const WkdCfmSelection& sel, const std::string& heading, const ListSink& out,
                        const std::function<bool()>& stop,
                        const std::function<void(const char*, const WkdCfmResult&)>& progress) {
    WkdCfmResult res;
    const int P = sel.lines_per_page < 1 ? 5 : sel.lines_per_page;
    IndexFile& x = *f.master_flg_code;
    std::uint32_t r = next_shown(x, ndx_seek(x, std::string_view(&sel.flg, 1), 1));
    const auto of_kind = [&] { return r != 0 && ndx_current_key(x)[0] == sel.flg; };
    const bool narrow = out.printer && out.ten_inch;
    for (;;) {
        if (!of_kind()) break;
        if (!out.page_start(heading, sel.type)) return res;  // no page end after a printer abort
        int lines = 0;
        bool end = false;
        while (!end) {
            const MasterRecord e = read_master(*f.master, r);
            EntryQsos q;
            if (!collect(f, e, sel, q, stop)) {
                res.stopped = true;
                break;
            }
            const std::string code(e.code.data(), 6);
            if (sel.type == 'Y' && q.worked()) {
                if (q.confirmed) ++res.confirmed;
                std::string line = "\r\n " + std::string(q.confirmed ? "Cfm" : "Wkd") + "  " + code + "    " +
                                   std::string(e.qth.data(), narrow ? 18 : 34);
                for (const std::string& slot : q.slots) line += "   " + slot;
                trim_trailing(line);
                out.line(line, narrow ? 0 : 1);
                ++lines;
                ++res.listed;
                if (progress) progress(code.c_str(), res);
            } else if ((sel.type == 'M' && !q.worked()) || (sel.type == 'C' && !q.confirmed)) {
                // These lists leave out entries whose fourth character is 'B' or above and those
                // with a star in the QTH; digits and 'A' pass.
                if (static_cast<unsigned char>(e.code[3]) < 'B' && !has_star(e)) {
                    std::string line = "\r\n" + code + "    " + std::string(e.qth.data(), 28) + "   " +
                                       std::string(e.hed.data(), 2) + " " + e.eria;
                    // CR LF, six characters of code and four blanks put index 11 on the blank just
                    // before the QTH. The star marks an entry worked but not confirmed.
                    if (sel.type == 'C' && q.worked()) line[11] = '*';
                    out.line(line, 1);
                    ++lines;
                    ++res.listed;
                    if (progress) progress(code.c_str(), res);
                }
            }
            if (stop && stop()) {
                res.stopped = true;
                break;
            }
            // Goes on from this entry's place in the master index; collect moved the QSO index,
            // not this one.
            r = next_shown(x, ndx_next(x));
            // Tested before the page length, so a page that fills with the last entry of the index
            // gets its page end once, after the loop.
            if (r == 0) {
                end = true;
                break;
            }
            // Counts lines written, not entries read, so entries passed over take no room on the
            // page.
            if (lines >= P) {
                out.page_end();
                break;  // the page start ends the list when this entry is of another kind
            }
            if (!of_kind()) end = true;
        }
        if (end || res.stopped) break;
    }
    out.page_end();
    return res;
}

}  // namespace

WkdCfmResult write_wkd_cfm_list(AwardsFiles& f, const WkdCfmSelection& sel, const std::string& heading, TextFile& out,
                                const std::function<bool()>& stop,
                                const std::function<void(const char*, const WkdCfmResult&)>& progress) {
    ListSink sink;
    sink.file = &out;
    return write_list(f, sel, heading, sink, stop, progress);
}

WkdCfmResult print_wkd_cfm_list(AwardsFiles& f, const WkdCfmSelection& sel, const std::string& heading,
                                AwardPrinter& printer, bool ten_inch, int left_margin,
                                const std::function<bool()>& stop,
                                const std::function<void(const char*, const WkdCfmResult&)>& progress) {
    ListSink sink;
    sink.printer = &printer;
    sink.ten_inch = ten_inch;
    // A negative margin counts as 0; 3 gives CR LF and three blanks.
    sink.margin = "\r\n" + std::string(static_cast<std::size_t>(left_margin < 0 ? 0 : left_margin), ' ');
    return write_list(f, sel, heading, sink, stop, progress);
}

}  // namespace tarnik
