// Menu P: output choice, range, and the runs of the log-list engine.
#include "print/log_list_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/whole_calls.h"
#include "print/print_job.h"
#include "console/palette.h"

namespace tarnik {

// Both ends are included. next is where the loop stood when it ended: 5 to 7 listed in full gives
// 8, while ESC before record 6 gives 6, so a later run can go on from there.
ListRangeResult list_range(LogListEngine& engine, DbfTable& qso, CompanionFile& companion, std::uint32_t start,
                           std::uint32_t end, const ListRangeHooks& hooks) {
    ListRangeResult result;
    WholeCalls whole_calls;  // the calls the records hold only in part
    whole_calls.load(qso.path);
    // The engine outlives this call but whole_calls does not. The destructor takes the pointer
    // back on each way out, and as lookup is declared after whole_calls it runs while the table
    // still exists.
    struct Lookup {  // for this range only
        LogListEngine& e;
        ~Lookup() { e.whole_calls = nullptr; }
    } lookup{engine};
    engine.whole_calls = &whole_calls;
    std::vector<std::uint8_t> data(qso.data_length());
    // Counts listed records from 1 whatever the start, because list_record_paged places headers
    // and footers by it.
    long counter = 1;
    while (start <= end) {
        // Asked before the read, so the record at start is still unlisted when the run stops.
        if (hooks.stop && hooks.stop()) {
            result.stopped = true;
            break;
        }
        // A failed read leaves stopped false, so the caller finishes the print job instead of
        // abandoning it.
        if (dbf_read(qso, start, data.data()) != 0) break;
        QsoRecord rec;
        qso_unpack(data.data(), rec);
        CompanionEntry texts;
        if (companion.is_open()) companion_read(companion, rec.ofs, texts);
        // r points at rec and texts, which last for this pass only; the engine must be done with
        // them when the call returns.
        LogListRecord r{&rec, &texts, start, {}};
        if (hooks.entry_form_image) r.form = hooks.entry_form_image(rec, texts);
        // True means the record was not printed; start stays on it and becomes next.
        if (engine.list_record_paged(r, counter++)) {
            result.stopped = true;
            break;
        }
        if (hooks.progress) hooks.progress(start);
        ++start;
        result.listed = true;
    }
    result.next = start;
    return result;
}

// A make_sink in the settings takes precedence over the platform's own choice of printer sink.
std::unique_ptr<platform::PrinterSink> open_printer_sink(const PrintSettings& s) {
    if (s.make_sink) return s.make_sink();
    return make_printer_sink(platform::choose_sink(s.home), s.home, s.printer_type);
}

// The slash is added only to a folder that is not empty; otherwise an empty folder would turn the
// name into a path from the root.
std::string log_list_definition_path(const PrintSettings& s) {
    std::string folder = s.definition_folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return platform::vfs().resolve(folder + s.definition_stem + ".CFG");
}

namespace {

constexpr std::uint8_t ATTR_CHOICE = palette::WHITE;
constexpr std::uint8_t ATTR_FIELDS = palette::GREEN;

// Left-justified and exactly six characters, to fit the six-place edit field: 42 becomes "42" and
// four blanks, and a longer number keeps its first six characters.
std::string number_text(long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-6ld", n);
    return std::string(buf).substr(0, 6);
}

// A blank field gives 0, which the range check in ask_range refuses.
long number_of(const std::string& s) { return std::strtol(trimmed_copy(s).c_str(), nullptr, 10); }

// For "F": the path of the output file, checked and opened. False: back to the choice.
bool open_list_file(PrintSettings& s, OutputFile& out, std::string& shown) {
    OutputPathContext c{s.output_drive, s.map_path, s.data_files};
    // The definition file joins the protected files, so the list cannot be written over the layout
    // it is made with.
    c.protect.add(log_list_definition_path(s));
    OutputPathPrompt p{7, 14, 40, ATTR_CHOICE};
    p.width = 24;
    // One refusal ends the prompt, and the caller goes back to the choice between printer and
    // file.
    p.ask_again = false;
    const auto a = ask_output_path(c, "LOGLST.TXT", p, [&out](const std::string& path) { return out.open(path); });
    if (!a) return false;
    shown = a->shown;
    return true;
}

// The range of records. False when the operator left with ESC.
bool ask_range(std::string& start_text, std::string& end_text, long count) {
    for (;;) {
        put_text(24, position_word(13, palette::CYAN_REVERSE), "  ロ　グ　リ　ス　ト　の　出　力　");
        draw_box(24, 14, 57, 18, 0, palette::YELLOW_REVERSE);
        put_text(22, position_word(21, ATTR_CHOICE), "ナンバーを入力してください．ＥＳＣで終了");
        put_text(26, position_word(16, ATTR_FIELDS), "[       ]　  から");
        put_text(46, position_word(16, ATTR_FIELDS), "[       ]");
        flush_keys();
        // RETURN in the second field is the one way on; any other key there, apart from ESC, leads
        // back to the first field.
        for (;;) {
            if (edit_fixed(28, position_word(16), "######", start_text) == KEY_ESC) return false;
            KeyCode k = edit_fixed(48, position_word(16), "######", end_text);
            if (k == KEY_ESC) return false;
            if (k == KEY_RETURN) break;
            if (k == KEY_ARROW_LEFT || k == KEY_BS) field_editor_state().edit_start_position = -1;
        }
        long start = number_of(start_text), end = number_of(end_text);
        // start must lie in 1 to count and below end, so 5 to 5 is refused. end is not compared
        // with count; list_range stops at the first record it cannot read.
        if (start > count || start < 1 || start >= end) {
            clear_row(21);
            put_text(26, position_word(21, palette::YELLOW_REVERSE), "  ナンバーの指定が違います  \a");
            pause_seconds(2);
            clear_row(21);
            continue;
        }
        clear_row(21);
        put_text(30, position_word(21, ATTR_CHOICE), "よろしいですか？　 y/n");
        KeyCode yes = read_key_translated(-1);
        clear_row(21);
        // Any other answer redraws the range with the typed numbers kept.
        if (yes == 'Y') return true;
    }
}

}  // namespace

// One output choice serves any number of ranges: the inner loop asks for a range, lists it and
// offers the next start, until ESC leaves the screen. File output therefore gathers all its ranges
// in one file, while each printed range is a print job of its own.
void log_list_screen(PrintSettings& s, DbfTable& qso, CompanionFile& companion) {
    std::string choice = "P";
    OutputFile file;
    std::string file_name;
    bool listed_last = false;
    clear_screen();
    LogListDefinition def;
    for (;;) {
        // The output choice.
        draw_box(11, 3, 71, 9, 0, ATTR_CHOICE);
        put_text(21, position_word(5, ATTR_CHOICE), "出 力 先    P. プリンタ     F. ファイル  [ ]");
        // Read again on each pass, ahead of the choice; a definition that cannot be loaded ends
        // the menu.
        if (!load_log_list_definition(log_list_definition_path(s), s.definition_stem, def)) break;
        if (edit_fixed(63, position_word(5), "!", choice) == KEY_ESC) break;
        upper_in_place(choice);
        bool to_file = choice == "F";
        if (to_file) {
            if (!file.is_open() && !open_list_file(s, file, file_name)) continue;
        } else if (choice != "P") {
            continue;
        }
        long count = static_cast<long>(qso.record_count());
        std::string start_text = number_text(s.log_list_start);
        std::string end_text = number_text(count);
        bool leave = false;
        for (;;) {
            if (!ask_range(start_text, end_text, count)) {
                leave = true;
                break;
            }
            put_text(33, position_word(21, palette::CYAN_BLINK), "出  力  中  ！");
            // Blanks columns 61 to 79, where the counter of an earlier run may still stand.
            put_text(61, position_word(14), std::string(19, ' '));
            put_textf(69, position_word(14, ATTR_CHOICE), "/ %-6ld", count);
            ListRangeHooks hooks;
            hooks.stop = [] { return poll_key() == KEY_ESC; };
            hooks.progress = [](std::uint32_t n) {
                put_textf(62, position_word(14, palette::WHITE), "%6lu", static_cast<unsigned long>(n));
            };
            hooks.entry_form_image = s.entry_form_image;
            ListRangeResult r;
            long start = number_of(start_text), end = number_of(end_text);
            if (to_file) {
                LogListEngine engine(def, ListTarget{nullptr, {}, &file}, s.records_per_page());
                r = list_range(engine, qso, companion, static_cast<std::uint32_t>(start),
                               static_cast<std::uint32_t>(end), hooks);
            } else {
                // The job writes to the sink and the printer to the job, so they are created in
                // this order and destroyed in reverse.
                std::unique_ptr<platform::PrinterSink> sink = open_printer_sink(s);
                PrintJob job(*sink);
                Printer printer{job, s.printer_type};
                LogListEngine engine(def, ListTarget{&printer, s.margin(), nullptr}, s.records_per_page());
                r = list_range(engine, qso, companion, static_cast<std::uint32_t>(start),
                               static_cast<std::uint32_t>(end), hooks);
                // The abandon must come before the finish, which is called for stopped and
                // complete jobs alike.
                if (r.stopped) job.abandon();
                finish_print_job(job);
            }
            clear_row(21);
            // Holds for the latest run only; a last run that listed nothing keeps the stored start
            // number as it was.
            listed_last = r.listed;
            start_text = number_text(r.next);
        }
        if (leave) break;
    }
    // The list file takes its name once the operator leaves the menu.
    if (file.is_open()) {
        // Reached also when the operator left with ESC, so the ranges already listed are kept.
        int err = file.commit();
        if (err != 0) {
            put_textf(6, position_word(22, palette::YELLOW_REVERSE), " ※ %s を書き込めません：%s ※ \a",
                      file_name.c_str(), output_failure_reason(err, 30).c_str());
            flush_and_read_key();
        }
    }
    if (listed_last && s.store_log_list_start) {
        long n = std::min<long>(qso.current_record, qso.record_count());
        s.log_list_start = n;
        s.store_log_list_start(n);
    }
    clear_screen();
}

}  // namespace tarnik
