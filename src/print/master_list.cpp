// The master list window and its printed and file forms.
#include "print/master_list.h"

#include <cstring>

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/band_marks.h"
#include "db/error_code.h"
#include "db/master_lookup.h"
#include "db/table_nav.h"
#include "print/print_job.h"
#include "console/palette.h"

namespace tarnik {

namespace {

// A page fills rows 3 to 22; row 23 is left for the current entry, which is the one after the
// page.
constexpr int FIRST_ROW = 3;
constexpr int LAST_ROW = 23;
constexpr std::uint8_t ATTR_CURRENT = palette::YELLOW_UNDERLINE;
constexpr std::uint8_t ATTR_BAND_ROWS = palette::CYAN_REVERSE;

const char* const WINDOW_HEADING = "コード    Ｑ    Ｔ    Ｈ            19 35  7 10 14 18 21 24 28 50 14 43 12 24 56";
const char* const WINDOW_GUIDE = "  [↑]・[↓]・Ctrl+P・Ctrl+T        19 35  7 10 14 18 21 24 28 50 14 43 12 24 56";
const char* const PRINT_HEADING =
    "コード    Ｑ   Ｔ   Ｈ                PRI 19 35  7 10 14 18 21 24 28 50 14 43 12 24 56";
const char* const NOT_FOUND = " 検 索 に 失 敗 し ま し た ！ \a";

// Codes whose first character sorts below '5' count as domestic, a blank included. The cast keeps
// bytes from 0x80 up from comparing as negative numbers.
bool domestic(const MasterRecord& m) { return static_cast<unsigned char>(m.code[0]) < '5'; }
bool visible(const MasterRecord& m) { return !master_code_hidden(m.code.data()); }
// The record fields have fixed widths, so these helpers give the length themselves and do not look
// for a terminator.
std::string qth28(const MasterRecord& m) { return std::string(m.qth.data(), 28); }
std::string hed_eria(const MasterRecord& m) { return std::string(m.hed.data(), 2) + m.eria; }
std::string code6(const MasterRecord& m) { return std::string(m.code.data(), 6); }

MasterRecord unpack(const std::vector<std::uint8_t>& record) {
    MasterRecord m;
    master_unpack(record.data(), m);
    return m;
}

}  // namespace

// The line starts as 40 characters in either form: 6 + 34 with the code, or 1 + 3 + 36 with the
// other identifier. The place name then covers columns 8 to 35, the rest is cut, and fifteen marks
// of three columns each bring the line to 80.
std::string master_list_window_text(const MasterRecord& m) {
    std::string line = domestic(m) ? code6(m) + std::string(34, ' ') : " " + hed_eria(m) + std::string(36, ' ');
    line.replace(7, 28, qth28(m));
    line.resize(35);  // the marks from column 36 on
    std::string marks = decode_band_marks(m.marks);
    for (int i = 0; i < BAND_COUNT; ++i) {
        line += "  ";
        line += marks[static_cast<std::size_t>(i)];
    }
    return line;
}

// Both forms are six characters long, so drawing one on row 1 wipes out the other left by the
// previous entry.
std::string master_list_other_id(const MasterRecord& m) { return domestic(m) ? hed_eria(m) + "   " : code6(m); }

void master_list_line(const MasterRecord& m, int row, std::uint8_t attr) {
    put_text(1, position_word(row, attr), master_list_window_text(m));
    put_text(2, position_word(1), master_list_other_id(m));
}

// The columns add up as 6 + 2 + 28 + 2 + 3 + 2 = 43 before the marks, and 15 marks with 14 gaps of
// two make another 43. The last mark has no gap after it, which keeps the line at 86.
std::string master_list_file_line(const MasterRecord& m) {
    std::string marks = decode_band_marks(m.marks);
    std::string line = code6(m) + "  " + qth28(m) + "  " + hed_eria(m) + "  ";
    for (int i = 0; i < BAND_COUNT; ++i) {
        line += marks[static_cast<std::size_t>(i)];
        if (i + 1 < BAND_COUNT) line += "  ";
    }
    return line;
}

void master_list_print_header(Printer& p, const std::string& margin) {
    // The rules span the heading (a Shift-JIS byte is one column).
    const int rule = static_cast<int>(std::strlen(PRINT_HEADING));
    printer_write_text(p, PRINT_MODE_NORMAL, "\r\n" + margin);
    printer_rule(p, rule);
    printer_write_text(p, PRINT_MODE_NORMAL, "\r\n" + margin);
    printer_write_text(p, PRINT_MODE_NORMAL, PRINT_HEADING);
    printer_write_text(p, PRINT_MODE_NORMAL, "\r\n" + margin);
    printer_rule(p, rule);
    printer_byte(p, '\r');
    printer_byte(p, '\n');
}

// Laid out like the file line, but blanks after the last mark are trimmed, so printed lines differ
// in length.
void master_list_print_entry(Printer& p, const std::string& margin, const MasterRecord& m) {
    printer_write_text(p, PRINT_MODE_NORMAL, margin + code6(m) + "  " + qth28(m) + "  " + hed_eria(m) + "  ");
    std::string marks;
    for (char c : decode_band_marks(m.marks)) {
        marks += c;
        marks += "  ";
    }
    trim_right(marks);
    printer_write_text(p, PRINT_MODE_NORMAL, marks);
    printer_byte(p, '\r');
    printer_byte(p, '\n');
}

// Moves the caller's record along as it writes, so afterwards the current entry is where the list
// ended, not where it began. Entries the window passes over are written as well. out needs a
// printer or an open file; the printer is used if both are set.
bool write_master_list(DbfTable& master, IndexSlots& slots, std::vector<std::uint8_t>& record, int order,
                       const MasterListOutput& out, int records_per_page) {
    const int c = records_per_page < 1 ? 5 : records_per_page;
    int k = 1;
    // The kind of the first entry sets the limit in FLG+CODE order: a list begun at a '5' ends
    // before the first '6'. That end counts as completed.
    const char f0 = unpack(record).flg;
    bool completed = true;
    for (;;) {
        // ESC is looked for between entries, so a line already begun is always finished.
        if (poll_key() == KEY_ESC) {
            completed = false;
            break;
        }
        MasterRecord m = unpack(record);
        if (order == MASTER_ORDER_FLG_CODE && m.flg != f0) break;
        // The entry is shown on row 21 and scrolled up as a sign of progress; without a console
        // the list is written all the same.
        if (Console::exists()) master_list_line(m, 21, 0);
        if (out.printer) {
            if (k == 1) master_list_print_header(*out.printer, out.margin);
            master_list_print_entry(*out.printer, out.margin, m);
        } else {
            out.file->write(master_list_file_line(m));
            out.file->write("\r\n");
        }
        if (Console::exists()) scroll_region_up();
        // Failing to move on is taken as the end of the list and leaves completed true. It comes
        // before the page check, so at the end of the table the last page gets just the form feed
        // after the loop.
        if (table_skip(master, record.data(), 1, order, slots) != err::OK) break;
        if (out.printer) {
            if (k > c) {
                printer_byte(*out.printer, 0x0C);
                // The ++k below turns 0 into 1, and k == 1 is what prints the header ahead of the
                // next entry.
                k = 0;
            }
        }
        ++k;
    }
    // Sent after ESC too, so a stopped list still ejects its page.
    if (out.printer) printer_byte(*out.printer, 0x0C);
    return completed;
}

namespace {

// The browsing state: rec holds the current entry, order the index it moves along, and row the
// line it is drawn on. The table calls replace rec, and current() unpacks it afresh each time, so
// the two cannot drift apart. row has to be kept in step by the caller.
struct Browser {
    PrintSettings& s;
    DbfTable& master;
    IndexSlots& slots;
    std::vector<std::uint8_t> rec;
    int order = MASTER_ORDER_CODE;
    char kind = '4';
    int row = FIRST_ROW;

    // A table that reports no data length still gets a buffer of the standard size, as unpack
    // reads from rec at once.
    Browser(PrintSettings& settings, DbfTable& m, IndexSlots& x)
        : s(settings), master(m), slots(x), rec(m.data_length() > 0 ? m.data_length() : MASTER_DATA_LENGTH) {}

    MasterRecord current() const { return unpack(rec); }

    ErrorCode skip(int n) { return table_skip(master, rec.data(), n, order, slots); }
    // One step with wrap-around at either end, passing over entries that are not visible.
    void step(int dir) {
        // The limit ends the search when no entry is visible; without it the wrap-around would go
        // on for ever.
        for (std::uint32_t guard = 0; guard <= master.record_count() + 1; ++guard) {
            if (skip(dir) != err::OK) {
                if (dir > 0) table_first(master, rec.data(), order, slots);
                else table_last(master, rec.data(), order, slots);
            }
            if (visible(current())) return;
        }
    }

    // A page: 20 visible entries from the current one on; the current one is then the next.
    // False when the order holds no visible entry.
    bool fill() {
        clear_region();
        row = FIRST_ROW;
        std::uint32_t misses = 0;
        while (row < LAST_ROW) {
            if (visible(current())) {
                master_list_line(current(), row, 0);
                ++row;
                misses = 0;
            } else if (++misses > master.record_count() + 1) {
                return false;
            }
            if (skip(1) != err::OK && table_first(master, rec.data(), order, slots) != err::OK) return false;
        }
        // The entry after the page may be hidden, and the current one must be visible because it
        // is drawn next.
        if (!visible(current())) step(1);
        return true;
    }

    void not_found() {
        put_text(25, position_word(12, palette::RED_REVERSE), NOT_FOUND);
        pause_seconds(2);
        flush_keys();
        clear_region();
    }
};

void draw_fixed_rows() {
    put_text(26, position_word(1, palette::YELLOW), "★  マスターデータ一覧表示  ★");
    put_text(1, position_word(2, ATTR_BAND_ROWS), WINDOW_HEADING);
    put_text(1, position_word(24, ATTR_BAND_ROWS), WINDOW_GUIDE);
}

}  // namespace

// RETURN seeks the bare code in CODE order; any other key seeks a kind digit followed by the code.
// With "13" in the field, RETURN gives "13" and F7 gives "513". The field must not be empty, since
// its first character is read.
bool master_list_start(KeyCode key, const std::string& field, int& order, std::string& sought) {
    std::string text = trimmed_copy(field);
    char code[6];
    std::memset(code, ' ', sizeof code);
    // The field holds seven characters and code six, so the copy is limited; a shorter text leaves
    // blanks behind it.
    std::memcpy(code, text.data(), std::min<std::size_t>(text.size(), 6));
    if (key == KEY_RETURN) {
        order = MASTER_ORDER_CODE;
        // A blank in the first place asks for the whole list, even if something was typed after
        // it.
        sought = field[0] == ' ' ? std::string() : text;
        return true;
    }
    order = MASTER_ORDER_FLG_CODE;
    char flg;
    // A code of kind 3 wins over the other function keys, so F7 with such a code still seeks '3'.
    if (key == KEY_F5 || code_kind(code) == 3) flg = '3';
    else if (key == KEY_F7) flg = '5';
    else if (key == KEY_F8) flg = '6';
    else if (key == KEY_F9) flg = '7';
    else if (key == KEY_F10) flg = '8';
    else if (key == KEY_F6) flg = '4';
    else {
        int k = code_kind(code);
        // Without a function key the kind comes from the code itself, and a code of no known kind
        // falls back to '4'.
        flg = static_cast<char>('0' + (k == 0 ? 4 : k));
    }
    sought = std::string(1, flg) + text;
    return true;
}

namespace {

// Returns the name as shown, with out already open, or an empty string when the operator left with
// ESC.
std::string ask_master_file(PrintSettings& s, OutputFile& out) {
    draw_box(12, 3, 67, 5, 2, palette::CYAN);
    OutputPathPrompt p{4, 13, 40, 0xE1};
    p.width = 24;
    // ask_output_path fills the %25s with nothing, which leaves 25 blanks between the brackets.
    // The text before them is 27 columns wide, so from column 13 the field begins at column 40.
    p.label = " 出力先のパス・ファイル名 [%25s]";
    const auto a = ask_output_path(OutputPathContext{s.output_drive, s.map_path, s.data_files}, "MASLST.TXT", p,
                                   [&out](const std::string& path) { return out.open(path); });
    return a ? a->shown : std::string{};
}

enum class Output { Browse, Printer, File };

}  // namespace

// Alternates between the code prompt and browsing from the entry found. Printing and file output
// are requested while browsing, carried out on the next pass of that loop, and then lead back to
// the prompt, because the list has moved the current entry.
void master_list_screen(PrintSettings& s, DbfTable& master, IndexSlots& slots) {
    // The scroll region belongs to the console as a whole, so it is put back at the end for the
    // screens that follow.
    const ScrollRegion saved_region = console().region;
    clear_screen();
    set_scroll_region(1, FIRST_ROW, 80, LAST_ROW);
    draw_fixed_rows();
    Browser b(s, master, slots);
    for (;;) {
        // The code prompt.
        Output output = Output::Browse;
        flush_keys();
        std::string field(7, ' ');
        put_text(7, position_word(7, palette::YELLOW), "都道府県コード等を入力してください  ・・ [       ]");
        put_text(60, position_word(7, palette::BLUE_REVERSE), " Return to all ");
        put_text(10, position_word(10, palette::GREEN_REVERSE),
                 " f･5 ＤＸ \x86\xA5 f･6 市 \x86\xA5 f･7 郡 \x86\xA5 f･8 区 \x86\xA5 f･9 町 \x86\xA5 f･10 村 ");
        KeyCode key = edit_fixed(49, position_word(7), "#!!!!!!", field);
        if (key == KEY_ESC) break;
        clear_rows(FIRST_ROW, LAST_ROW);
        // Where the list starts.
        std::string sought;
        master_list_start(key, field, b.order, sought);
        // An empty key stands for the first entry of the order; anything else has to be found by
        // the index.
        ErrorCode rc = sought.empty() ? table_first(master, b.rec.data(), b.order, slots)
                                      : table_seek(master, b.rec.data(), sought, b.order, slots);
        if (rc != err::OK) {
            b.not_found();
            continue;
        }
        // In this order sought begins with the kind digit. RETURN counts on from it later.
        if (b.order == MASTER_ORDER_FLG_CODE) b.kind = sought[0];
        if (!b.fill()) {
            b.not_found();
            continue;
        }
        // Browsing.
        bool back_to_prompt = false;
        while (!back_to_prompt) {
            flush_keys();
            master_list_line(b.current(), b.row, ATTR_CURRENT);
            if (output != Output::Browse) {
                poll_key();
                // Declared from sink to printer because each refers to the one before; destruction
                // in reverse order keeps those references valid.
                std::unique_ptr<platform::PrinterSink> sink;
                std::unique_ptr<PrintJob> job;
                std::unique_ptr<Printer> printer;
                OutputFile file;
                MasterListOutput out;
                if (output == Output::Printer) {
                    sink = open_printer_sink(s);
                    job = std::make_unique<PrintJob>(*sink);
                    printer = std::make_unique<Printer>(Printer{*job, s.printer_type});
                    // Giving up at the ready check leaves before anything is printed and returns
                    // to the prompt.
                    if (printer_ready_wait(*printer) == 1) break;
                    out.printer = printer.get();
                    out.margin = s.margin();
                } else {
                    SavedArea area(12, 3, 67, 5);
                    if (ask_master_file(s, file).empty()) break;
                    // The window under the path box is put back before the list starts to scroll
                    // through it.
                    area.restore();
                    out.file = &file;
                }
                bool done = write_master_list(master, slots, b.rec, b.order, out, s.records_per_page());
                if (job) {
                    if (!done) job->abandon();
                    // Runs for an abandoned job as well. The file branch does not look at done, so
                    // a list stopped by ESC is committed with the lines written so far.
                    finish_print_job(*job);
                } else if (int err = file.commit(); err != 0) {
                    put_textf(6, position_word(22, palette::YELLOW_REVERSE), " ※ MASLST.TXT を書き込めません：%s ※ \a",
                              output_failure_reason(err, 30).c_str());
                    flush_and_read_key();
                    clear_row(22);
                }
                break;
            }
            KeyCode k = read_key();
            // Takes the highlight off the old row before the key moves the current entry.
            master_list_line(b.current(), b.row, 0);
            switch (k) {
                case KEY_ARROW_UP:
                    b.step(-1);
                    // At the top edge the row stays and the region scrolls instead; the freed line
                    // is drawn at the start of the next pass.
                    if (--b.row < FIRST_ROW) {
                        b.row = FIRST_ROW;
                        scroll_region_down();
                    }
                    break;
                case KEY_ARROW_DOWN:
                    b.step(1);
                    if (++b.row > LAST_ROW) {
                        b.row = LAST_ROW;
                        scroll_region_up();
                    }
                    break;
                case KEY_RETURN: {
                    if (b.order == MASTER_ORDER_CODE) {
                        back_to_prompt = true;
                        break;
                    }
                    // The next kind under the first two characters of the current code.
                    const std::string head = code6(b.current()).substr(0, 2);
                    bool found = false;
                    // Six tries go once round the kinds '3' to '8': from '4' they are 5, 6, 7, 8,
                    // 3 and at last 4 again. With a code beginning "13" the first key sought is
                    // "513". ESC or six failures lead back to the prompt.
                    for (int tries = 0; tries < 6 && !found; ++tries) {
                        if (poll_key() == KEY_ESC) break;
                        b.kind = b.kind >= '8' || b.kind < '3' ? '3' : static_cast<char>(b.kind + 1);
                        found =
                            table_seek(master, b.rec.data(), std::string(1, b.kind) + head, b.order, slots) == err::OK;
                    }
                    if (!found || !b.fill()) back_to_prompt = true;
                    break;
                }
                case 0x10: output = Output::Printer; break;
                case 0x14: output = Output::File; break;
                case KEY_ESC: back_to_prompt = true; break;
                default: break;
            }
            // Paging below is for domestic entries only; on the others the roll keys do nothing.
            if (back_to_prompt || output != Output::Browse || !domestic(b.current())) continue;
            if (k == KEY_ROLL_UP) {
                // The current entry is the one after the page, so 40 back is the start of the
                // previous page: with 41 to 60 shown and 61 current, it lands on 21 and fill shows
                // 21 to 40. With too few entries before it, the page starts at the last entry and
                // wraps.
                if (b.skip(-40) != err::OK) table_last(master, b.rec.data(), b.order, slots);
                if (!b.fill()) back_to_prompt = true;
            } else if (k == KEY_ROLL_DOWN) {
                // No skip is needed, as fill left the current entry on the first one of the next
                // page.
                if (!b.fill()) back_to_prompt = true;
            }
        }
        clear_region();
    }
    clear_screen();
    console().region = saved_region;
}

}  // namespace tarnik
