// Menu letter L: the matches of one or more compound searches written to the printer, a
// log-list text, K3 lines or a dBASE table in the export layout.
#include <memory>
#include <optional>
#include <string>

#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "console/prompts.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/qso_text_line.h"
#include "entry/entry_screen.h"
#include "entry/extension_calls.h"
#include "entry/record_browse.h"
#include "platform/file.h"
#include "search/criteria_form.h"
#include "search/export_widths.h"
#include "platform/output_file.h"
#include "print/output_file.h"
#include "search/output_file.h"
#include "search/search_common.h"
#include "search/search_screens.h"
#include "search/search_walk.h"
#include "platform/text.h"
#include "console/palette.h"

namespace tarnik {

using namespace search_detail;

namespace {

constexpr const char* TITLE = " 《 複合部分文字列検索プリントアウト 》 ";
constexpr int ANSWER_COLUMN = 64;
constexpr int METHOD_ROW = 18, OUTPUT_ROW = 19, NAME_ROW = 20, ORDER_ROW = 21;
constexpr std::size_t NAME_WIDTH = 25;
constexpr KeyCode KEY_EXPORT_WIDTHS = KEY_F2;  // in the file name: the dBASE output's widths
const std::string NO_CALL;

// The output chosen by the questions, open for the whole operation.
struct Output {
    OutputFormat format = OutputFormat::LogList;
    bool printer = false;
    ExportWidths widths{};  // the dBASE output's item widths
    // A file output: written beside and renamed in when complete (a dBASE table is written by
    // the table writer onto the new file).
    platform::OutputFile file;
    DbfTable table;
    // Declared after text, and so destroyed before it: for a file, the writer's sink points to
    // text.
    std::unique_ptr<LogListWriter> list;
    bool failed = false;

    // The QSO written; false when the output is to stop.
    bool write(SearchWalk& walk, long counter) {
        if (list) return list->list_record(walk.current(), walk.record(), walk.texts(), counter);
        // The whole call kept beside the log stands in the call column, cut to its width.
        const std::string& whole = walk.whole_calls ? walk.whole_calls->of(walk.record()) : NO_CALL;
        if (format == OutputFormat::K3) {
            const std::string line = output_text_line(walk.record(), walk.texts(), whole, EXPORT_ITEMS[0].largest);
            if (file.write(k3_line_of_text_line(line) + "\r\n") != 0) failed = true;
        } else {
            const std::string line = output_text_line(walk.record(), walk.texts(), whole, widths[0]);
            const std::vector<std::uint8_t> rec = export_record(line, widths);
            if (dbf_append(table, rec.data()) != err::OK) failed = true;
        }
        return !failed;
    }
    // Closes the output; a file takes its name only when everything was written.
    bool finish() {
        bool ok = !failed;
        if (list) ok = list->finish() && ok;
        if (format == OutputFormat::Dbase && table.is_open()) {
            ok = dbf_commit(table) == err::OK && ok;
            ok = dbf_close(table) == err::OK && ok;
        } else if (!printer && format == OutputFormat::LogList) {
            ok = file.write("\r\n") == 0 && ok;
        }
        if (file.is_open()) {
            if (ok) ok = file.commit() == 0;
            else file.discard();
        }
        return ok;
    }
};

// One-character answer at column 64 of the row.
KeyCode ask_answer(int row, std::string& answer) {
    const KeyCode key = edit_fixed(static_cast<std::uint16_t>((FIXED_MODE_STAY << 8) | ANSWER_COLUMN),
                                   position_word(row, palette::WHITE), "!", answer);
    answer[0] = platform::upper(answer[0]);
    put_text(ANSWER_COLUMN, position_word(row, palette::WHITE), answer);
    return key;
}

void draw_questions() {
    draw_box(9, 17, 71, 23, 2, palette::YELLOW);
    put_text(14, position_word(METHOD_ROW, palette::GREEN), "検索方法    B.先頭から検索      E.後方から検索   [ ]");
    put_text(14, position_word(OUTPUT_ROW, palette::GREEN), "出 力 先    P.プリンタ          F.ファイル       [ ]");
    put_text(14, position_word(ORDER_ROW, palette::GREEN), "出力順位    N.入力順    C.コール順   J.コード順  [ ]");
    put_text(26, position_word(22, palette::GREEN), "S.コール順/重複無   D.コード順/重複無");
}

void brief_notice(std::string_view text) {
    clear_row(24);  // row 24 may still show the list definition's path
    put_text(14, position_word(24, palette::YELLOW_REVERSE), text);
    pause_seconds(2);
    clear_row(24);
}

// The screen's own answer to a typed path: a data file refused on row 24, an existing file
// replaced only after Y.
bool confirm_path(const SearchSettings& s, const std::string& path) {
    const OutputTarget target = check_output_target(path, s.open_data_files);
    if (target == OutputTarget::DataFile || target == OutputTarget::InUse) {
        brief_notice(" データファイルには出力できません \a");
        return false;
    }
    if (target == OutputTarget::Exists) {
        PopUp box(14, 22, 66, 24);
        box.lines.push_back({16, 23, " 同名のファイルがあります．置き換えますか？ (Y/N) \a"});
        if (!ask_yes_no(box)) return false;
    }
    return true;
}

// The file name question; nothing when ESC ended the operation. The width editor of the
// dBASE output opens from here.
std::optional<std::string> ask_file_name(SearchSettings& s, std::string& name) {
    put_text(22, position_word(16, palette::MAGENTA), "ファイル拡張子に\"DBF\"と\"K3\"が指定可能");
    put_text(61, position_word(16, palette::MAGENTA), "[f･2]DBF項目幅");
    OutputPathContext context;
    context.output_drive = s.output_drive;
    context.map_path = s.to_path;
    context.protect = s.open_data_files;
    OutputPathPrompt prompt{NAME_ROW, 14, 40, palette::WHITE};
    prompt.field = &name;
    prompt.keep_case = true;
    prompt.on_key = [&s](KeyCode key) {
        if (key != KEY_EXPORT_WIDTHS) return false;
        edit_export_widths(s.export_widths, s.store_export_widths);
        return true;
    };
    prompt.confirm = [&s](const std::string& path, const std::string&) { return confirm_path(s, path); };
    const std::optional<OutputPathAnswer> a = ask_output_path(context, "LOGLST.TXT", prompt);
    if (!a) return std::nullopt;
    clear_row(16);
    return a->path;
}

// Opens the chosen output; false (a message shown) when it cannot be opened.
bool open_output(const SearchSettings& s, Output& out, bool printer, const std::string& path, const WholeCalls* whole) {
    out.printer = printer;
    out.widths = s.export_widths;
    if (printer) {
        if (s.log_list.open) out.list = s.log_list.open(TextSink{}, whole);
        if (out.list == nullptr) brief_notice(" 出力先が作れません \a");
        return out.list != nullptr;
    }
    out.format = output_format_of(path);
    bool opened = out.file.open(path) == 0;
    if (opened && out.format == OutputFormat::Dbase) {
        opened = create_export_table(out.file.temp_path(), s.export_widths, out.table) == err::OK;
    } else if (opened && out.format == OutputFormat::LogList) {
        platform::OutputFile* file = &out.file;
        if (s.log_list.open)
            out.list = s.log_list.open([file](std::string_view bytes) { return file->write(bytes) == 0; }, whole);
        opened = out.list != nullptr;
    }
    if (!opened) {
        out.file.discard();
        brief_notice(" 出力先が作れません \a");
    }
    return opened;
}

// path counts only when printer is false; it may keep a name from an earlier choice of F. order is
// one of N, C, J, S, D.
struct Answers {
    bool forward = true;
    bool printer = true;
    std::string path;
    char order = 'N';
};

// The three questions; false when ESC ended the operation.
bool ask_questions(SearchSettings& s, Answers& a, Output& out, const WholeCalls* whole) {
    std::string method = "B", output = "P", order = "N";
    std::string name = (std::string(1, s.output_drive) + ":LOGLST.TXT");
    name.resize(NAME_WIDTH, ' ');
    int question = 0;
    for (;;) {
        draw_questions();
        // The questions already answered keep their answers in view.
        if (question > 0) put_text(ANSWER_COLUMN, position_word(METHOD_ROW, palette::WHITE), method);
        if (question > 1) put_text(ANSWER_COLUMN, position_word(OUTPUT_ROW, palette::WHITE), output);
        if (question == 0) {
            const KeyCode key = ask_answer(METHOD_ROW, method);
            if ((key & 0xFF) == KEY_ESC) return false;
            if (method[0] == 'B' || method[0] == 'E') question = 1;
        } else if (question == 1) {
            const KeyCode key = ask_answer(OUTPUT_ROW, output);
            if ((key & 0xFF) == KEY_ESC) return false;
            if (key == KEY_ARROW_UP || key == KEY_ARROW_LEFT) {
                question = 0;
            } else if (output[0] == 'P') {
                clear_row(NAME_ROW);
                question = 2;
            } else if (output[0] == 'F') {
                std::optional<std::string> path = ask_file_name(s, name);
                if (!path) return false;
                a.path = *path;
                question = 2;
            }
        } else {
            const KeyCode key = ask_answer(ORDER_ROW, order);
            if ((key & 0xFF) == KEY_ESC) return false;
            if (key == KEY_ARROW_UP || key == KEY_ARROW_LEFT) {
                question = 1;
                continue;
            }
            if (std::string_view("NCJSD").find(order[0]) == std::string_view::npos) continue;
            a.forward = method[0] == 'B';
            a.printer = output[0] == 'P';
            a.order = order[0];
            if (open_output(s, out, a.printer, a.path, whole)) return true;
            question = 1;
        }
    }
}

// S and D walk the same index as C and J; they differ in write_matches, which drops repeated keys.
int walk_order(char order) {
    switch (order) {
        case 'C':
        case 'S': return 0;
        case 'J':
        case 'D': return 1;
        default: return ORDER_NATURAL;
    }
}

// One search written to the output; false when the output is to stop.
bool write_matches(RunContext& run, const PreparedCriteria& criteria, const Answers& a, Output& out) {
    LogFiles& f = run.log();
    const int order = walk_order(a.order);
    IndexFile* index = order == 0 ? f.calls() : order == 1 ? f.code() : nullptr;
    reload_whole_calls(run);  // the criteria and the lines take the whole call where the record holds a part
    SearchWalk walk({f.open_qso(), f.open_companion(), index}, order);
    walk.whole_calls = &run.whole_calls;
    walk.escape_pressed = [] { return poll_key() == KEY_ESC; };
    const bool once_per_key = a.order == 'S' || a.order == 'D';
    std::string previous_key = "999999";
    long counter = 1;
    const int step = a.forward ? +1 : -1;
    for (;;) {
        const int found = walk.find_match(criteria, step);
        if (found == MATCH_ESCAPED) return true;
        if (found != MATCH_FOUND) {
            if (found == err::RECORD_PAST_END || found == err::INDEX_END)
                put_text(10, position_word(19, ATTR_END),
                         "  ＥＯＦ・これ以上データはありません．  Press any key ...  \a");
            else
                put_text(10, position_word(19, ATTR_END),
                         "  ＢＯＦ・これ以前にデータはありません． Press any key ... \a");
            read_key();
            return true;
        }
        if (once_per_key) {
            const std::string key(walk.order_key());
            if (key == previous_key) continue;
            previous_key = key;
        }
        if (!out.write(walk, counter)) {
            if (out.failed) {
                put_text(10, position_word(19, ATTR_END), "  出力先に書き込めません．  Press any key ...  \a");
                read_key();
            }
            return false;
        }
        show_record(walk.current(), walk.record(), walk.texts(), run.whole_calls);
        put_textf(68, position_word(21, palette::WHITE), "%ld 件", counter);
        ++counter;
    }
}

}  // namespace

void compound_output(RunContext& run, SearchSettings& s) {
    take_entry_options(run);
    require_files(run, ORDER_NATURAL);
    BorrowedForm borrowed;
    start_query(run, TITLE);
    if (s.log_list.load_definition && !s.log_list.load_definition()) return;

    Answers answers;
    Output out;
    if (!ask_questions(s, answers, out, &run.whole_calls)) return;
    require_files(run, walk_order(answers.order));
    clear_row(24);
    put_text(30, position_word(24, ATTR_END), "  確定しました  \a");
    pause_seconds(2);

    SearchCriteria criteria;
    for (;;) {
        if (edit_criteria(run, criteria, TITLE) == CriteriaEnd::Cancel) break;
        PreparedCriteria prepared;
        if (!prepare_criteria(criteria, prepared)) continue;
        clear_row(25);
        put_text(28, position_word(19, palette::WHITE_BLINK), "検  索  出  力  中  ！");
        if (!write_matches(run, prepared, answers, out)) break;
    }
    if (!out.finish()) {
        clear_rows(16, 25);
        put_text(10, position_word(19, ATTR_END),
                 "  出力を完了できません．元のファイルはそのままです  Press any key ...  \a");
        read_key();
    }
    clear_rows(16, 25);
}

}  // namespace tarnik
