// The screen side of the log lists: a definition loaded with its messages, and the paged run
// with the printer's ready check.
#include <cstdint>
#include <vector>

#include "console/keyboard.h"
#include "console/screen.h"
#include "print/log_list.h"
#include "print/log_list_check.h"
#include "console/palette.h"

namespace tarnik {

// After either failure the message waits for a key and the result is false, so out is not to be
// used then.
bool load_log_list_definition(const std::string& path, const std::string& stem, LogListDefinition& out) {
    LogListProblem problem;
    switch (read_log_list_definition(path, out, problem)) {
        case LogListRead::NotOpened:
            put_textf(18, position_word(20, palette::MAGENTA_REVERSE), " ※ %s.CFGがオープンできません ※ \a",
                      stem.c_str());
            put_textf(6, position_word(22, palette::YELLOW),
                      "'%s.CFG'をﾏｽﾀｰﾃﾞｰﾀのﾃﾞｨﾚｸﾄﾘにｺﾋﾟｰしてください． Press any key...", stem.c_str());
            flush_and_read_key();
            return false;
        case LogListRead::Refused:
            put_text(18, position_word(20, palette::MAGENTA_REVERSE), " ※ 定義ファイルに誤りがあります ※ \a");
            put_textf(6, position_word(22, palette::YELLOW), "%s.CFG %d行目：%s", stem.c_str(), problem.line,
                      problem.what.c_str());
            put_text(6, position_word(23, palette::YELLOW), "直してからもう一度どうぞ． Press any key...");
            flush_and_read_key();
            return false;
        case LogListRead::Loaded: break;
    }
    // The path is cut to 70 columns, so with the two-column brackets it ends at column 76.
    put_textf(3, position_word(24), "（%s）", screen_text_of(path, 70).c_str());
    return true;
}

bool LogListEngine::list_record_paged(const LogListRecord& r, long n) {
    // The ready check comes before any output, so true means nothing of this record went out.
    if (target_.printer && printer_ready_wait(*target_.printer) == 1) return true;
    // n counts from 1 within the run. With 50 per page the header precedes records 1 and 51 and
    // the footer follows 50; a shorter last page gets no footer here. per_page_ must not be zero.
    if ((n - 1) % per_page_ == 0) emit_header();
    emit_record(r);
    if (n % per_page_ == 0) emit_footer();
    return false;
}

}  // namespace tarnik
