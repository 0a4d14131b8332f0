// Menu Q: the settings screen of the band texts, the range, the choices and the runs.
#include "qsl/qsl_screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/boxes.h"
#include "console/palette.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/band_marks.h"
#include "db/free_space.h"
#include "db/whole_calls.h"
#include "entry/entry_screen.h"
#include "entry/record_browse.h"
#include "platform/clock.h"
#include "print/output_file.h"
#include "print/print_job.h"
#include "qsl/print_list.h"
#include "qsl/qsl_run.h"

namespace tarnik {

namespace {

// Indexed by band_choice: 0 to 14 follow the order of the entries in BandTextTable, and 15 stands
// for the frequency of the QSO itself. The order has to stay in step with the table and with the
// settings pages.
const char* const BAND_CHOICE_LABELS[BAND_TEXT_ENTRIES + 1] = {
    "１．９ＭＨｚ",   "３．５ＭＨｚ",   "７ ＭＨｚ",      "１０ ＭＨｚ",   "１４ ＭＨｚ",   "１８ ＭＨｚ",
    "２１ ＭＨｚ",    "２４ ＭＨｚ",    "２８ ＭＨｚ",    "５０ ＭＨｚ",   "１４４ ＭＨｚ", "４３０ ＭＨｚ",
    "１２００ＭＨｚ", "２４００ＭＨｚ", "５６００ＭＨｚ", "データの周波数"};

// Left-aligned and padded to the six places of the "######" mask, so 42 becomes "42" and four
// blanks. A longer number is cut to its first six digits.
std::string number_text(long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%-6ld", n);
    return std::string(buf).substr(0, 6);
}

// A blank field gives 0, which the range check then refuses as a start.
long number_of(const std::string& s) { return std::strtol(trimmed_copy(s).c_str(), nullptr, 10); }

// The band labels of a settings page (rows and texts) and the first band of the page.
struct PageLabel {
    // Row 0 marks a filler entry that is not drawn.
    int row;
    const char* text;
};
// Page p shows the entries p × 5 to p × 5 + 4, five to a page. Most labels stand beside the middle
// line of their band; the second band of the first page has two labels, on its first and second
// lines (rows 7 and 8).
const PageLabel PAGE_LABELS[3][6] = {
    {{4, "１．９ＭＨｚ"},
     {7, "３．５ＭＨｚ"},
     {8, "３．８ＭＨｚ"},
     {12, "７ ＭＨｚ"},
     {16, "１０ ＭＨｚ"},
     {20, "１４ ＭＨｚ"}},
    {{4, "１８ ＭＨｚ"}, {8, "２１ ＭＨｚ"}, {12, "２４ ＭＨｚ"}, {16, "２８ ＭＨｚ"}, {20, "５０ ＭＨｚ"}, {0, ""}},
    {{4, "１４４ ＭＨｚ"},
     {8, "４３０ ＭＨｚ"},
     {12, "１２００ＭＨｚ"},
     {16, "２４００ＭＨｚ"},
     {20, "５６００ＭＨｚ"},
     {0, ""}},
};

int line_row(int band_in_page, int k) { return 3 + 4 * band_in_page + k; }

void draw_settings_page(const QslSettings& s, int page) {
    // The whole label column is blanked first because the pages do not use the same rows: without
    // this, the label on row 7 of the first page would stay on the second.
    for (int row = 3; row <= 21; ++row) {
        if (row % 4 == 2) continue;  // the rules
        put_textf(12, position_word(row, palette::YELLOW_REVERSE), "  %-15s", "");
    }
    for (const PageLabel& l : PAGE_LABELS[page]) {
        if (l.row) put_textf(12, position_word(l.row, palette::YELLOW_REVERSE), "  %-15s", l.text);
    }
    for (int b = 0; b < 5; ++b) {
        const BandPrintText& e = s.bands.entry[static_cast<std::size_t>(page * 5 + b)];
        for (int k = 0; k < 3; ++k)
            put_text(29, position_word(line_row(b, k), palette::WHITE), e.lines[static_cast<std::size_t>(k)]);
    }
}

// Next goes on to the following page; LeaveAll gives up the remaining pages, the adjustments and
// the saving.
enum class PageEnd { Next, LeaveAll };

PageEnd edit_settings_page(QslSettings& s, int page) {
    int i = 0;
    for (;;) {
        const int b = i / 3, k = i % 3;
        std::string& line = s.bands.entry[static_cast<std::size_t>(page * 5 + b)].lines[static_cast<std::size_t>(k)];
        // Brings the line to exactly the field width before it is edited: a short one is padded
        // with blanks, a long one is cut.
        line.resize(BAND_TEXT_WIDTH, ' ');
        KeyCode key = edit_text(29, static_cast<std::uint16_t>(line_row(b, k)), line);
        switch (key & 0xFF) {
            case KEY_TAB: return PageEnd::LeaveAll;
            // ESC does not cancel here. Like HOME it ends only this page; TAB is the key that
            // leaves the settings.
            case KEY_ESC:
            case KEY_HOME_CLR: return PageEnd::Next;
            case KEY_ARROW_UP:
            case KEY_ARROW_LEFT: i = i == 0 ? 14 : i - 1; break;
            default:
                if (++i == 15) return PageEnd::Next;
        }
    }
}

// The four adjustments; false when left with TAB or ESC (nothing is saved then).
bool edit_adjustments(QslSettings& s) {
    put_text(8, position_word(23, palette::GREEN), "◎印字開始位置補正    /120 ｲﾝﾁ      ◎改行ピッチの補正   /120 ｲﾝﾁ");
    put_text(8, position_word(24, palette::GREEN),
             std::string("◎レフトマージン") + std::string(6, ' ') + "ﾊﾞｲﾄ" + std::string(10, ' ') +
                 "◎ＱＳＬ発行マーク  [ ]");
    // The four adjustments have no members of their own: they are kept in the `value` of the first
    // four band entries. The array follows the order on the screen, which is not the order of the
    // entries (2, 1, 0, 3), so the two must not be mixed up when a field is added.
    struct Field {
        int row, column;
        const char* mask;
        std::string* value;
    } fields[4] = {{23, 28, "99", &s.bands.entry[2].value},
                   {23, 63, "99", &s.bands.entry[1].value},
                   {24, 28, "99", &s.bands.entry[0].value},
                   {24, 65, "!", &s.bands.entry[3].value}};
    for (const Field& f : fields)
        put_text(f.column, position_word(f.row, palette::WHITE), f.value->substr(0, std::strlen(f.mask)));
    int i = 0;
    while (i < 4) {
        const Field& f = fields[i];
        std::string v = f.value->substr(0, std::strlen(f.mask));
        KeyCode key = edit_fixed(static_cast<std::uint16_t>(f.column), position_word(f.row), f.mask, v);
        // Each value is kept two characters long. The issued mark has a one-character mask, so its
        // second character is taken back from the old value instead of being overwritten with the
        // padding blank.
        v.resize(2, ' ');
        if (i == 3) v[1] = (*f.value)[1];
        *f.value = v;
        // The value has been stored in s by now, so leaving with TAB or ESC prevents only the
        // saving and does not undo the edit. HOME accepts the remaining fields as they stand.
        switch (key & 0xFF) {
            case KEY_TAB:
            case KEY_ESC: return false;
            case KEY_ARROW_UP: i = i == 0 ? 3 : i - 1; break;
            case KEY_HOME_CLR: i = 4; break;
            default: ++i;
        }
    }
    if (s.bands.issued_mark() == ' ') {
        // A blank would write blanks over the SEND marks: such a mark marks nothing.
        put_text(10, position_word(25, palette::YELLOW_REVERSE),
                 " ＱＳＬ発行マークが空白です．印刷したＱＳＯに印は付きません \a");
        pause_seconds(2);
        clear_row(25);
    }
    return true;
}

}  // namespace

// The last band choice and comment line live here for the whole program, so the next QSO and the
// next run begin with them. The dialogs and the card run refer to these members directly.
QslScreenState& qsl_screen_state() {
    static QslScreenState s;
    return s;
}

// Assigns into the same object, so references and pointers to its members stay valid.
void reset_qsl_screen_state() { qsl_screen_state() = QslScreenState{}; }

// Walks through the three pages, then the adjustments, then the question whether to save. The
// edits go straight into s; true means only that the operator also agreed to store them. After
// false the caller still prints with the edited texts.
bool qsl_settings_screen(QslSettings& s) {
    clear_screen();
    draw_box(11, 2, 70, 22, 0, palette::CYAN_REVERSE);
    put_text(23, position_word(2, palette::CYAN_REVERSE), " ＲＩＧ・ＡＮＴ等を設定してください ");
    std::string rule;
    // 29 two-byte characters fill the 58 columns inside the box, from column 12 to 69.
    for (int k = 0; k < 29; ++k) rule += "\x86\xA3";
    for (int row : {6, 10, 14, 18}) put_text(12, position_word(row, palette::CYAN), rule);
    put_text(2, position_word(1, palette::GREEN), "[TAB]省略   [HOME]次頁");
    for (int page = 0; page < 3; ++page) {
        draw_settings_page(s, page);
        if (edit_settings_page(s, page) == PageEnd::LeaveAll) return false;
    }
    if (!edit_adjustments(s)) return false;
    put_text(28, position_word(22, palette::WHITE_REVERSE), " 内容を保存しますか？   y/n \a");
    if (read_key_translated(-1) != 'Y') return false;
    if (s.store_band_texts) s.store_band_texts(band_texts_to_bytes(s.bands));
    return true;
}

// Shows the three text lines of the current choice and lets the arrows change it until Return
// takes it. The choice is kept in the screen state, so a run of QSOs with the same equipment needs
// only Return for each.
int choose_band_text(const BandTextTable& bands, const QsoRecord& q) {
    int& band_choice = qsl_screen_state().band_choice;
    SavedArea saved(1, 19, 80, 24);
    draw_box(2, 19, 44, 23, 0, palette::WHITE);
    put_text(15, position_word(23, palette::MAGENTA_REVERSE), "↑・↓キーで選択");
    put_text(2, position_word(24, palette::WHITE), "【リターンで印字・スペースで印字せず次へ 】\a");
    for (;;) {
        put_textf(15, position_word(19, palette::YELLOW_REVERSE), "%14s ", BAND_CHOICE_LABELS[band_choice]);
        // For the data's own frequency the preview shows the entry of this QSO's band, while the
        // value returned remains the choice itself; select_qso works out the band again from the
        // record.
        int shown = band_choice == BAND_TEXT_DATA_BAND ? band_of_frequency(freq_text(q.freq.data(), 7)) : band_choice;
        const BandPrintText& e = bands.entry[static_cast<std::size_t>(shown)];
        for (int k = 0; k < 3; ++k)
            put_text(3, position_word(20 + k, palette::WHITE_REVERSE), e.lines[static_cast<std::size_t>(k)]);
        KeyCode key = read_key();
        switch (key & 0xFF) {
            case KEY_ARROW_DOWN:
            case KEY_ARROW_RIGHT: band_choice = (band_choice + 1) % 16; break;
            case KEY_ARROW_UP:
            // Adding 15 steps back by one without going negative: 0 becomes 15 and 5 becomes 4.
            case KEY_ARROW_LEFT: band_choice = (band_choice + 15) % 16; break;
            case KEY_ESC: return BAND_CHOICE_ESC;
            case KEY_SPACE: return BAND_CHOICE_SKIP;
            case KEY_RETURN: return band_choice;
            default: break;
        }
    }
}

// Edits one comment line in place; the up and down arrows move to another line and keep the dialog
// open. ESC returns false, which ends the whole run, and other keys accept the line shown. The
// chosen index stays in the screen state, from where the card takes its comment.
bool qsl_comment_dialog(QslComments& comments) {
    std::size_t& comment_index = qsl_screen_state().comment_index;
    draw_box(12, 22, 68, 24, 0, palette::YELLOW);
    for (;;) {
        // Works for a single digit only: index 0 shows as 1, and more than nine lines would need
        // another way to write the number.
        const std::string digit = full_width_text(std::string(1, static_cast<char>('1' + comment_index)));
        put_text(13, position_word(23, palette::GREEN), "コメント" + digit + " =>");
        std::string& line = comments.line[comment_index];
        // The width depends on the line, so it is set again after each move.
        line.resize(QslComments::width(comment_index), ' ');
        KeyCode key = edit_text(26, 23, line);
        switch (key & 0xFF) {
            // The index is unsigned, so the number of lines is added before 1 is taken off; 0 - 1
            // would otherwise wrap to a huge value.
            case KEY_ARROW_UP: comment_index = (comment_index + QSL_COMMENT_LINES - 1) % QSL_COMMENT_LINES; break;
            case KEY_ARROW_DOWN: comment_index = (comment_index + 1) % QSL_COMMENT_LINES; break;
            case KEY_ESC: return false;
            default: return true;
        }
    }
}

// A slash is added only when the folder lacks one: "DATA" and "CARD" give "DATA/CARD.QSL". With an
// empty folder the bare file name is resolved.
std::string qsl_definition_path(const QslSettings& s) {
    std::string folder = s.definition_folder;
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return platform::vfs().resolve(folder + s.definition_stem + ".QSL");
}

namespace {

// The range; false when the operator left with ESC.
// note: a line shown under the range until the start is taken (nothing new to print).
bool ask_range(QslSettings& s, DbfTable& qso, std::string& start_text, long& start, long& end, std::string& note) {
    for (;;) {
        clear_row(4);
        draw_entry_form(static_cast<long>(qso.record_count()), disk_free_bytes(qso.path.empty() ? "." : qso.path));
        flush_keys();
        clear_rows(16, 24);  // row 25 keeps where the last job went
        // The end is offered as the last record of the log on each visit, while the start text
        // belongs to the caller and survives a return from the choices.
        std::string end_text = number_text(static_cast<long>(qso.record_count()));
        auto draw = [&] {
            draw_box(26, 16, 53, 18, 0, palette::RED_REVERSE);
            put_text(24, position_word(4, palette::GREEN),
                     s.by_definition ? "【  ＱＳＬカード発行（修正） 】" : "【２連タックシール印刷（修正）】");
            put_text(20, position_word(20, palette::YELLOW), "ナンバーを入力してください．ＥＳＣで終了");
            put_text(28, position_word(17, palette::YELLOW), "[      ]  から  [      ]");
            put_text(29, position_word(17, palette::WHITE), start_text);
            put_text(45, position_word(17, palette::WHITE), end_text);
            if (!note.empty()) put_text(20, position_word(22, palette::YELLOW), note);
        };
        draw();
        for (;;) {
            if (edit_fixed(29, position_word(17), "######", start_text) == KEY_ESC) return false;
            start = number_of(start_text);
            if (start < 1 || start > static_cast<long>(qso.record_count())) continue;  // edited again
            if (!note.empty()) {
                note.clear();
                clear_row(22);
            }
            if (s.browse) {
                // The record the operator browsed to replaces the typed start, and the field is
                // rewritten to match.
                start = static_cast<long>(s.browse(static_cast<std::uint32_t>(start)));
                start_text = number_text(start);
                draw();  // the browser clears the rows below the form
            }
            KeyCode k = edit_fixed(45, position_word(17), "######", end_text);
            if (k == KEY_ESC) return false;
            end = number_of(end_text);
            // Only Return on a range that is not reversed finishes. Otherwise the loop goes back
            // to the start field, with the end text kept as typed.
            if (start <= end && k == KEY_RETURN) return true;
        }
    }
}

// The three choices; false on ESC (back to the range).
bool ask_choices(int& mode, PrintOrder& order) {
    // Pressing Return three times therefore prints the unissued QSOs in number order without
    // confirmation.
    std::string which = "M", sort = "N", confirm = "N";
    for (;;) {
        put_text(13, position_word(19, palette::WHITE), "選択して下さい ==>  A.全部印字    M.未発行局のみ   [ ]");
        put_text(20, position_word(20, palette::WHITE), "N.番号順     S.ソート      B.降順ソート     [ ]");
        put_text(33, position_word(21, palette::WHITE), "K.確認あり    N.確認なし       [ ]");
        std::string* fields[3] = {&which, &sort, &confirm};
        int i = 0;
        while (i < 3) {
            KeyCode k = edit_fixed(65, position_word(19 + i), "!", *fields[i]);
            if (k == KEY_ESC) return false;
            // Up from the first field wraps to the third.
            if (k == KEY_ARROW_UP || k == KEY_ARROW_LEFT) {
                i = i == 0 ? 2 : i - 1;
            } else {
                ++i;
            }
        }
        const bool which_ok = which == "A" || which == "M";
        const bool confirm_ok = confirm == "K" || confirm == "N";
        const bool order_ok = sort == "N" || sort == "S" || sort == "B";
        // One letter outside the choices asks all three again; the letters typed so far stay in
        // the fields.
        if (!which_ok || !confirm_ok || !order_ok) continue;
        // For example, M with K sets both bits and gives 3, while A with N gives 0.
        mode = (which == "M" ? QSL_ONLY_NEW : 0) | (confirm == "K" ? QSL_CONFIRM : 0);
        order = sort == "N" ? PrintOrder::Number : sort == "S" ? PrintOrder::Sorted : PrintOrder::Descending;
        return true;
    }
}

void show_definition_problem(const QslSettings& s, const DefinitionProblem& p) {
    put_text(23, position_word(17, palette::MAGENTA_REVERSE), "  定義ファイルに誤りがあります ！ \a");
    clear_row(20);  // the range's guide is longer than a short problem
    put_textf(6, position_word(20, palette::YELLOW), "%s.QSL %d行目：%s", s.definition_stem.c_str(), p.line,
              p.what.c_str());
    put_text(6, position_word(21, palette::YELLOW), "直してからもう一度どうぞ． Press any key...");
    flush_and_read_key();
}

// The start text offered from the stored start number, and the note when nothing is new.
std::string offer_start(DbfTable& qso, long stored, std::string& note) {
    const OfferedStart o = offered_start_number(qso, stored);
    // Cleared each time, so a note from an earlier run does not stay when there is something new
    // to print.
    note.clear();
    if (o.nothing_new) {
        char text[96];
        std::snprintf(text, sizeof text, "%ld 番から後に未発行のＱＳＯはありません", o.number);
        note = text;
    }
    return number_text(o.number);
}

}  // namespace

// Runs the settings once, then repeats range, definition, choices and printing until the operator
// leaves the range with ESC or the definition cannot be used. Both ways out pass through the end
// of the function, where the start number and the comments are stored.
void qsl_print_screen(QslSettings& s, DbfTable& qso, CompanionFile& companion) {
    std::string note;
    std::string start_text = offer_start(qso, s.start_number, note);
    // Kept to tell at the end whether any run moved the start number.
    const long stored_start = s.start_number;
    qsl_settings_screen(s);
    clear_row(1);  // the settings screen's key guide
    QslTemplate definition;
    for (;;) {
        long start = 0, end = 0;
        if (!ask_range(s, qso, start_text, start, end, note)) break;
        if (s.by_definition) {
            DefinitionProblem problem;
            // Loaded again on each pass and before the choices, so a definition that is missing or
            // refused stops things before any print job is opened.
            QslLoad r = load_qsl_definition(qsl_definition_path(s), definition, problem);
            if (r == QslLoad::NotFound) {
                put_text(23, position_word(17, palette::MAGENTA_REVERSE), "  定義ファイルが見つかりません ！ \a");
                put_textf(6, position_word(20, palette::YELLOW),
                          "'%s.qsl'をﾏｽﾀｰﾃﾞｰﾀのﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰしてください． Press any key...",
                          s.definition_stem.c_str());
                flush_and_read_key();
                break;
            }
            if (r == QslLoad::Refused) {
                show_definition_problem(s, problem);
                break;
            }
            clear_row(1);
            put_textf(3, position_word(1, palette::YELLOW), "（%s）", screen_text_of(definition.path, 70).c_str());
        }
        int mode = QSL_ONLY_NEW;
        PrintOrder order = PrintOrder::Number;
        // ESC in the choices goes back to the range, not out of the menu.
        if (!ask_choices(mode, order)) continue;
        if (order != PrintOrder::Number) put_text(3, position_word(2, palette::YELLOW_BLINK), "読み込み中  ！");
        // The calls kept beside the log: the sort, the labels and cards and the record shown take them.
        WholeCalls whole;
        whole.load(qso.path);
        std::vector<PrintListEntry> list;
        if (!build_print_list(qso, start, end, order, s.area1_prefix_list, list, &whole)) {
            put_text(28, position_word(24, palette::RED_REVERSE), " 指定件数が多すぎます！ \a");
            pause_seconds(3);
            flush_keys();
            continue;
        }
        // The closing entry has record 0, at which the print loops stop.
        list.push_back(PrintListEntry{});
        put_text(3, position_word(2, palette::YELLOW_BLINK), "印  刷  中  ！");

        // The job holds a reference to the sink, so the sink is declared first and destroyed last.
        std::unique_ptr<platform::PrinterSink> sink = open_printer_sink(s.print);
        PrintJob job(*sink);
        Printer printer{job, s.print.printer_type};
        QslRunInput in{qso, companion, printer, s.bands, mode, &whole};
        QslRunHooks hooks;
        hooks.stop = [] { return poll_key() == KEY_ESC; };
        hooks.show_qso = [&whole](std::uint32_t n, const QsoRecord& q, const CompanionEntry& t) {
            show_record(n, q, t, whole);
        };
        hooks.remaining = [](long n) { put_textf(70, position_word(4, palette::WHITE), "残り:%-4ld", n); };
        const BandTextTable& bands = s.bands;
        hooks.choose_band = [&bands](const QsoRecord& q) { return choose_band_text(bands, q); };
        hooks.comment_dialog = [&s] {
            bool ok = qsl_comment_dialog(s.comments);
            clear_rows(22, 24);
            return ok;
        };
        const long count = end - start + 1;
        QslRunResult r;
        if (s.by_definition) {
            // The date is taken once, so all cards of a run carry the same day even when it passes
            // midnight. The comments and the index go in by address, which lets the comment dialog
            // change them between cards.
            QslCardInput cards{definition, &s.comments, &qsl_screen_state().comment_index, platform::jst_now()};
            r = print_definition_cards(in, cards, list, count, hooks);
        } else {
            r = print_label_pairs(in, list, count, hooks);
        }
        // Only giving up at the ready check abandons the job. A run stopped with ESC still hands
        // over what it has made, and those QSOs are marked.
        if (r.aborted) job.abandon();
        // The marks follow the job: only what reached the sink is marked.
        if (!r.printed.empty() && finish_print_job(job)) {
            write_issued_marks(qso, r.printed, s.bands.issued_mark(), s.record_changed);
            // This is the plain next number, while offer_start may offer a later one. After a run
            // ending at 57 it is 58, but the field shows 61 if 58 to 60 are already issued. The
            // marks have to be written first, because the search reads them from the log.
            s.start_number = static_cast<long>(next_start_after(r.printed));
            start_text = offer_start(qso, s.start_number, note);
        }
        clear_row(2);
    }
    if (s.start_number != stored_start && s.store_start_number) s.store_start_number(s.start_number);
    if (s.read_comments && s.store_comments) {
        // The stored bytes are read again as the base for the new ones, and nothing is written
        // when the comments have not changed.
        const std::string stored = s.read_comments();
        const std::string now = comments_to_bytes(s.comments, stored);
        if (now != stored) s.store_comments(now);
    }
    clear_screen();
}

}  // namespace tarnik
