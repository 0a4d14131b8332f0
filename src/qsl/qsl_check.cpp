// Menu M: the QSL check lists.
#include "qsl/qsl_check.h"

#include <cstdio>
#include <cstring>

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "db/whole_calls.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "platform/clock.h"
#include "print/log_list.h"
#include "print/output_file.h"
#include "print/print_job.h"
#include "console/palette.h"

namespace tarnik {

// Route "N" keeps a QSO off both lists, whatever its other two marks say.
bool qsl_check_listed(const QsoRecord& q, QslCheckList list) {
    if (q.qsl[0] == 'N') return false;
    return (list == QslCheckList::NotReceived ? q.qsl[2] : q.qsl[1]) == ' ';
}

namespace {

std::string padded(std::string_view s, std::size_t w) {
    std::string out(s.substr(0, std::min(w, s.size())));
    out.resize(w, ' ');
    return out;
}

// Bytes from a file shown on the screen: control bytes become blanks.
std::string shown(std::string s) {
    for (char& c : s) {
        // Where char is signed, the bytes of double-byte characters are negative; without the cast
        // they would count as below 0x20 and be blanked.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    }
    return s;
}

const char* const VRULE = "\x86\xA5";

}  // namespace

std::string qsl_check_line_text(const QsoRecord& q, const CompanionEntry& texts, const std::string& whole_call) {
    std::string call = q.call_sign();
    // Dropping the blank seventh place lets the suffix follow a six-character call directly:
    // "JA1ABC " with suffix "1" gives "JA1ABC/1".
    if (call[6] == ' ') call.pop_back();
    std::string potbl(q.potbl.data(), 3);
    if (potbl != "   ") call += "/" + potbl;
    // Replaces the call built above together with its suffix, since the whole call already holds
    // it.
    if (!whole_call.empty()) call = whole_call_in(whole_call, 11);
    const std::string d = date_text(q.date.data());
    const std::string t = time_text(q.time.data());
    std::string freq = padded(freq_text(q.freq.data(), 4), 4);
    if (freq[3] == '.') freq[3] = ' ';
    std::string line = padded(call, 12);
    // The call fills 12 columns, the date with its blanks 11 and the time with its zone character
    // 9. That makes 32, and the 48 columns formatted below complete the 80.
    line += d.substr(0, 2) + "-" + d.substr(2, 2) + "-" + d.substr(4, 2) + "   ";
    line += t.substr(0, 2) + ":" + t.substr(2, 2) + t.substr(4, 1) + "   ";
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s  %s   %s  %s  %s", freq.c_str(), std::string(q.mode.data(), 3).c_str(),
                  padded(std::string(q.name.data(), 12), 8).c_str(), std::string(q.code.data(), 6).c_str(),
                  padded(texts.get(CompanionText::QTH), 18).c_str());
    line += buf;
    // Cleaning comes last and covers the whole line, so a control byte from any field becomes one
    // blank and the columns stay in place.
    return shown(line);
}

std::string qsl_check_header() {
    return std::string(" CALLSIGN ") + VRULE + "ＤＡＴＥ" + VRULE + "ＴＩＭＥ" + VRULE + "FREQ" + VRULE + "MODE" +
           VRULE + "ＮＡＭＥ" + VRULE + " CODE " + VRULE + "  Ｑ  Ｔ  Ｈ      ";
}

namespace {

std::string definition_path(const PrintSettings& s) {
    std::string folder = s.definition_folder;
    // An empty folder stays empty, so that the path does not turn into one from the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return platform::vfs().resolve(folder + s.definition_stem + ".CFG");
}

// The output file: typed, checked and opened; false on ESC.
bool open_check_file(PrintSettings& s, OutputFile& out) {
    OutputPathContext c{s.output_drive, s.map_path, s.data_files};
    c.protect.add(definition_path(s));
    OutputPathPrompt p{9, 14, 40, palette::WHITE};
    p.width = 24;
    // The prompt opens the file itself through the callback, and an empty result means that no
    // path was accepted.
    return ask_output_path(c, "LOGLST.TXT", p, [&out](const std::string& path) { return out.open(path); }).has_value();
}

// The choice of list, with the clock running until a key comes.
KeyCode wait_with_clock() {
    for (;;) {
        platform::DateTime t = platform::jst_now();
        put_textf(68, position_word(23, palette::GREEN), "%02d:%02d:%02d", t.hour, t.minute, t.second);
        // The wait is limited so that the clock is redrawn; 0 means that no key has come yet.
        KeyCode k = poll_key(500);
        if (k != 0) return translate_key(k);
    }
}

enum class Output { Screen, Printer, File };

}  // namespace

void qsl_check_screen(PrintSettings& s, DbfTable& qso, CompanionFile& companion) {
    if (qso.record_count() < 2) return;
    draw_box(11, 9, 72, 13, 2, palette::YELLOW);
    draw_box(12, 10, 71, 12, 3, default_attribute());
    put_text(23, position_word(11, palette::WHITE), "R. ＱＳＬ未着確認       S. ＱＳＬ未発行確認");
    KeyCode key = wait_with_clock();
    QslCheckList list;
    if (key == 'R') list = QslCheckList::NotReceived;
    else if (key == 'S') list = QslCheckList::NotSent;
    else return;

    clear_screen();
    put_text(25, position_word(2, palette::GREEN),
             list == QslCheckList::NotReceived ? " 《 ＱＳＬカード 未着リスト 》" : "《 ＱＳＬカード 未発行リスト 》");
    draw_box(11, 5, 71, 11, 2, palette::CYAN);
    put_text(14, position_word(7, palette::WHITE), "出 力 先     P. プリンタ     F. ファイル     etc. 画 面");
    KeyCode choice = read_key_translated(-1);
    if (choice == KEY_ESC) {
        clear_screen();
        return;
    }
    // Every key other than P, F and ESC chooses the screen.
    Output output = choice == 'P' ? Output::Printer : choice == 'F' ? Output::File : Output::Screen;
    LogListDefinition def;
    OutputFile file;
    if (output != Output::Screen) {
        // Loaded before the output file is asked for, so a definition that cannot be loaded ends
        // the menu without a file being opened.
        if (!load_log_list_definition(definition_path(s), s.definition_stem, def)) {
            clear_screen();
            return;
        }
        if (output == Output::File && !open_check_file(s, file)) {
            clear_screen();
            return;
        }
        put_text(33, position_word(15, palette::YELLOW_BLINK), "出  力  中  ！");
    } else {
        clear_rows(3, 25);
        put_text(1, position_word(4, palette::CYAN_REVERSE), qsl_check_header());
    }

    // The order of these three matters: the job writes to the sink and the printer to the job, and
    // destruction runs in reverse, so each goes before the one it uses.
    std::unique_ptr<platform::PrinterSink> sink;
    std::unique_ptr<PrintJob> job;
    std::unique_ptr<Printer> printer;
    ListTarget target;
    if (output == Output::Printer) {
        sink = open_printer_sink(s);
        job = std::make_unique<PrintJob>(*sink);
        printer = std::make_unique<Printer>(Printer{*job, s.printer_type});
        target = ListTarget{printer.get(), s.margin(), nullptr};
    } else if (output == Output::File) {
        target = ListTarget{nullptr, {}, &file};
    }
    // Built for screen output too, where it is never asked to list anything.
    LogListEngine engine(def, target, s.records_per_page());

    long listed = 0;
    // Screen lines use rows 5 to 23; row 24 is left for the prompt to continue.
    int row = 5;
    WholeCalls whole_calls;  // the calls the records hold only in part
    whole_calls.load(qso.path);
    engine.whole_calls = &whole_calls;
    std::uint32_t n = qso.record_count();
    std::vector<std::uint8_t> data(qso.data_length());
    for (;;) {
        if (poll_key() == KEY_ESC) {
            break;
        }
        // The list runs from the newest record down to 1. n is unsigned, so 0 has to be caught
        // here before another record is read. A failed read takes the same way out.
        if (n == 0 || dbf_read(qso, n, data.data()) != 0) {
            // The job goes out first, so that row 25 shows where while the closing message waits.
            if (job) {
                finish_print_job(*job);
                // An empty job pointer tells the code after the loop that the job has been
                // finished and must not be abandoned.
                job.reset();
            }
            put_text(15, position_word(row, palette::YELLOW),
                     "これで最後です．確認したらどれかキーを押してください．\a");
            flush_and_read_key();
            break;
        }
        put_textf(59, position_word(3, palette::WHITE), "%6ld件 ／ No%-6lu", listed, static_cast<unsigned long>(n));
        // Counted down before any continue below, so a record that is passed over cannot be read
        // again.
        const std::uint32_t record = n--;
        // Asked only once another record has been read, so a full screen with nothing left to read
        // goes straight to the closing message.
        if (output == Output::Screen && row > 23) {
            put_text(15, position_word(row, palette::CYAN), "登録データがまだあります． Press any key  [ESC]で中止");
            if (flush_and_read_key() == KEY_ESC) {
                break;
            }
            clear_rows(5, 24);
            row = 5;
        }
        QsoRecord q;
        qso_unpack(data.data(), q);
        if (!qsl_check_listed(q, list)) continue;
        CompanionEntry texts;
        // Read only for QSOs on the list; without an offset or an open companion file the texts
        // stay empty.
        if (companion.is_open() && q.ofs != 0) companion_read(companion, q.ofs, texts);
        ++listed;
        if (output == Output::Screen) {
            put_text(1, position_word(row), qsl_check_line_text(q, texts, whole_calls.of(q)));
            ++row;
            continue;
        }
        // No lines are shown in this case, so the row only places the closing message, here on the
        // row of the running notice.
        row = 15;
        // Holds pointers to locals of this turn of the loop, so the engine may use them only
        // during the call.
        LogListRecord r{&q, &texts, record, {}};
        if (s.entry_form_image) r.form = s.entry_form_image(q, texts);
        if (engine.list_record_paged(r, listed)) {
            break;
        }
    }
    if (job) job->abandon();  // ESC, or given up at the ready check: nothing is sent
    // Reached after ESC as well, so the lines written up to then are committed.
    if (file.is_open()) {
        int err = file.commit();
        if (err != 0) {
            put_textf(6, position_word(22, palette::YELLOW_REVERSE), " ※ 書き込めません：%s ※ \a",
                      output_failure_reason(err, 40).c_str());
            flush_and_read_key();
        }
    }
    clear_screen();
}

}  // namespace tarnik
