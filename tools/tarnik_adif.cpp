// tarnik_adif: a log to ADIF and ADIF into a log, for Logbook of The World, eQSL, Club Log and
// other loggers.
//
//   tarnik_adif export LOG OUT.adi|OUT.adx [--from N] [--to N] [-y] [--for lotw|eqsl|clublog|qrz [--mark]]
//   tarnik_adif import IN.adi|IN.adx LOG
//   tarnik_adif confirm REPORT.adi|REPORT.adx LOG [--no-marks]   (LoTW/eQSL confirmations into the log)
//
// LOG is a QSO table (STEM.DBS), its stem or a folder holding TARNIK.DBS. The format follows
// the file name's extension (.adx is ADX, anything else ADI). The output is never a file of a
// log or one a running system holds; an existing file is replaced after y on the terminal or
// with -y. Exit codes: 0 done, 1 done with
// records left out or refused, 2 usage, 3 failed.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "exchange/adif_confirm.h"
#include "exchange/adif_extension.h"
#include "exchange/adif_log.h"
#include "exchange/adif_text.h"
#include "platform/plain_terminal.h"
#include "platform/version.h"

namespace {

// Adds no newline; a caller puts it in its text, which lets one line be built from several calls.
void say(std::FILE* to, const std::string& s) { std::fputs(s.c_str(), to); }
// A u8 literal has the type char8_t in C++20 and does not convert to std::string; its bytes can be
// read through a char pointer without copying them first.
std::string u8s(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Returns the exit code for wrong usage, so that main can end with `return usage();`.
int usage() {
    say(stderr, u8s(u8"使い方: tarnik_adif export ログ 出力.adi|出力.adx [--from 番号] [--to 番号] [-y]\n"
                    u8"                           [--for lotw|eqsl|clublog|qrz [--mark]]\n"
                    u8"        tarnik_adif import 入力.adi|入力.adx ログ\n"
                    u8"        tarnik_adif confirm 確認.adi|確認.adx ログ [--no-marks]\n"
                    u8"  ログ  QSO テーブル (STEM.DBS)、その名前、または TARNIK.DBS のあるフォルダ\n"));
    return 2;
}

// Accepts a decimal number only when the whole argument is used up and it fits 32 bits: "12x", an
// empty argument and 4294967296 are refused. On refusal `out` is left alone.
bool number_arg(const char* s, std::uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, 10);
    if (!*s || *end || v > 0xFFFFFFFFul) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// The system's messages are Shift-JIS inside; the terminal reads UTF-8.
std::string utf8(const std::string& sjis) { return tarnik::adif::utf8_of_log_text(sjis); }

// Whether an existing output may be replaced: -y beforehand, else y typed on the terminal
// (never when standard input is no terminal).
bool ask_replace(const std::string& path) {
    // Tested before the question is printed, so a script gets a plain refusal with no prompt, and
    // piped input is never read as an answer.
    if (!::isatty(STDIN_FILENO)) return false;
    say(stderr, "tarnik_adif: " + tarnik::platform::terminal_safe_name(path) +
                    u8s(u8" は既にあります。置き換えますか？ y/n : "));
    // The first character decides: "yes" replaces, while " y", an empty line or the end of input
    // does not.
    char line[16] = {};
    if (!std::fgets(line, sizeof line, stdin)) return false;
    return line[0] == 'y' || line[0] == 'Y';
}

// A file name as the terminal may show it: no control characters.
std::string terminal_name(const std::string& name) { return tarnik::platform::terminal_safe_name(name); }

// A big file's messages are summarised: the first few one by one, then counts.
constexpr std::size_t FIRST_FEW = 5;
// Calls `line` with the indexes 0 to 4 at most. With twelve messages five are shown, and the
// caller adds the line that accounts for the rest.
template <typename F>
void print_first(std::size_t n, F&& line) {
    for (std::size_t i = 0; i < n && i < FIRST_FEW; ++i) line(i);
}
// Joins the first five record numbers and marks that more exist: six records 3, 8, 9, 12, 20, 31
// give "3, 8, 9, 12, 20, ...".
std::string numbers(const std::vector<std::uint32_t>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size() && i < FIRST_FEW; ++i) out += (i ? ", " : "") + std::to_string(v[i]);
    if (v.size() > FIRST_FEW) out += ", ...";
    return out;
}

}  // namespace

// Picks the branch by the verb. Each one makes a single call into the exchange code, which fills a
// summary, and then turns the nonzero counts of that summary into lines. Results go to standard
// output and failures to standard error, so a script can separate them.
int main(int argc, char** argv) {
    // Comes before the argument count is tested, which would otherwise answer a lone version
    // request with the usage text.
    if (tarnik::asks_for_version(argc, argv)) {
        std::printf("tarnik_adif (Kolvo TARNIK) %s\n", tarnik::PROGRAM_VERSION);
        return 0;
    }
    // Each verb needs two names after it; past this line argv[2] and argv[3] exist.
    if (argc < 4) return usage();
    const std::string verb = argv[1];
    if (verb == "export") {
        // Without --from and --to, export_log receives exactly these values, 1 and 0.
        std::uint32_t from = 1, to = 0;
        bool yes = false;
        bool for_service = false;
        tarnik::adif::ServiceExport how;
        for (int i = 4; i < argc; ++i) {
            // An option that takes a value matches only if the value is there and can be read, and
            // then steps over it. A missing or bad value matches no other branch either, so
            // "--from x" ends in usage().
            if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc && number_arg(argv[i + 1], from)) ++i;
            else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc && number_arg(argv[i + 1], to)) ++i;
            else if (std::strcmp(argv[i], "--for") == 0 && i + 1 < argc &&
                     tarnik::adif::service_named(argv[i + 1], how.service))
                for_service = true, ++i;
            else if (std::strcmp(argv[i], "--mark") == 0) how.mark = true;
            else if (std::strcmp(argv[i], "-y") == 0) yes = true;
            else return usage();
        }
        // Tested after the loop because --mark may stand before --for on the command line.
        if (how.mark && !for_service) return usage();
        tarnik::adif::ExportSummary s;
        std::string error;
        // With -y the question is never asked, since `||` stops at the first true operand.
        const auto replace = [yes](const std::string& path) { return yes || ask_replace(path); };
        // The null pointer tells an export for no particular service apart from one for
        // how.service, which holds a meaningful choice only after --for was read.
        if (!tarnik::adif::export_log(tarnik::adif::log_paths(argv[2]), argv[3], from, to, s, error, replace,
                                      for_service ? &how : nullptr)) {
            // The error text is Shift-JIS and must be converted before it reaches the terminal.
            // The return skips the summary, so no counts are printed for a failed export.
            say(stderr, "tarnik_adif: " + utf8(error) + "\n");
            return 3;
        }
        // The first line is put together in pieces: the count, the deleted records if there were
        // some, then the newline.
        std::printf("%s", u8s(u8"書き出し ").c_str());
        std::printf("%llu", static_cast<unsigned long long>(s.exported));
        say(stdout, u8s(u8" 件"));
        if (s.deleted_skipped)
            say(stdout, u8s(u8", 削除マーク ") + std::to_string(s.deleted_skipped) + u8s(u8" 件を除外"));
        say(stdout, "\n");
        const std::string service = for_service ? tarnik::adif::service_name(how.service) : "";
        if (s.already_uploaded)
            say(stdout, "  " + service + u8s(u8" にアップロード済みの QSO ") + std::to_string(s.already_uploaded) +
                            u8s(u8" 件は除外\n"));
        // The total has its own counter, while the list beside it names five records at most.
        if (s.refused_count)
            say(stdout, "  " + service + u8s(u8" が受け付けない QSO ") + std::to_string(s.refused_count) +
                            u8s(u8" 件は除外 (記録 ") + numbers(s.refused_by_service) + ")\n");
        // Printed only when the marks were stored. If storing them failed, the next message says
        // so instead, and also that the output itself is complete.
        if (how.mark && s.mark_error.empty())
            say(stdout,
                "  " + std::to_string(s.marked) + u8s(u8" 件を ") + service + u8s(u8" にアップロード済みとしました\n"));
        if (!s.mark_error.empty())
            say(stderr, u8s(u8"tarnik_adif: アップロード済みの印を保存できません (") + utf8(s.mark_error) +
                            u8s(u8")。出力は完全です\n"));
        // From here each note has its own counter and is left out when that is zero, so an export
        // with nothing to remark prints just the count line.
        if (s.notes.texts_not_ascii)
            say(stdout, u8s(u8"  日本語の名前・QTH・備考 ") + std::to_string(s.notes.texts_not_ascii) +
                            u8s(u8" 件は ADI の標準項目に入りません (APP_TARNIK_ 項目に保存、ADX では *_INTL)\n"));
        if (s.notes.modes_unknown)
            say(stdout, u8s(u8"  ADIF にないモード ") + std::to_string(s.notes.modes_unknown) +
                            u8s(u8" 件は MODE なし (APP_TARNIK_RECORD に保存)\n"));
        if (s.notes.dates_blank)
            say(stdout, u8s(u8"  日付・時刻のない QSO ") + std::to_string(s.notes.dates_blank) +
                            u8s(u8" 件は QSO_DATE/TIME_ON なし\n"));
        if (s.notes.dates_impossible)
            say(stdout, u8s(u8"  ありえない日付・時刻の QSO ") + std::to_string(s.notes.dates_impossible) +
                            u8s(u8" 件は QSO_DATE/TIME_ON なし (記録 ") + numbers(s.impossible_dates) + ")\n");
        if (s.notes.bands_unknown)
            say(stdout,
                u8s(u8"  バンドのない周波数 ") + std::to_string(s.notes.bands_unknown) + u8s(u8" 件は BAND なし\n"));
        if (s.notes.calls_not_ascii)
            say(stdout, u8s(u8"  ADI の文字でないコールサイン ") + std::to_string(s.notes.calls_not_ascii) +
                            u8s(u8" 件は CALL なし (ADX では CALL)\n"));
        print_first(s.unreadable_texts.size(), [&](std::size_t i) {
            say(stderr, u8s(u8"tarnik_adif: 記録 ") + std::to_string(s.unreadable_texts[i]) +
                            u8s(u8" の QTH・備考が読めません (空白で出力)\n"));
        });
        // The total appears only when some records were not named above: five unreadable records
        // give five lines and no total, six give five lines and a total of 6.
        if (s.unreadable_texts.size() > FIRST_FEW)
            say(stderr, u8s(u8"tarnik_adif: QTH・備考が読めない記録 計 ") + std::to_string(s.unreadable_texts.size()) +
                            u8s(u8" 件\n"));
        // Returned this late so that all the notes are printed first. Marks that could not be
        // stored outrank unreadable texts, which alone give 1.
        if (!s.mark_error.empty()) return 3;
        return s.unreadable_texts.empty() ? 0 : 1;
    }
    // Import takes no options; one argument more falls through to usage() at the end.
    if (verb == "import" && argc == 4) {
        tarnik::adif::ImportSummary s;
        std::string error;
        // The result is kept and tested only after the summary, so an import that stops with an
        // error still reports what it had counted and refused by then.
        const bool ok = tarnik::adif::import_log(argv[2], tarnik::adif::log_paths(argv[3]), s, error);
        // The first few refusals one by one, then how many of each reason.
        print_first(s.refusals.size(),
                    [&](std::size_t i) { say(stderr, "tarnik_adif: " + utf8(s.refusals[i]) + "\n"); });
        // Above five refusals the single lines no longer tell the whole story, so each reason
        // follows with its count.
        if (s.refused > FIRST_FEW)
            for (const auto& [why, count] : s.refusal_counts)
                say(stderr, "tarnik_adif: " + utf8(why) + ": " + std::to_string(count) + u8s(u8" 件\n"));
        // The closing (UTC) or (JST) comes from the summary of this import, not from an option.
        say(stdout, u8s(u8"読込み ") + std::to_string(s.read) + u8s(u8" 件, 取込み ") + std::to_string(s.imported) +
                        u8s(u8" 件, 重複 ") + std::to_string(s.duplicates) + u8s(u8" 件, 不可 ") +
                        std::to_string(s.refused) + u8s(u8" 件") + (s.utc ? " (UTC)" : " (JST)") + "\n");
        if (s.merged)
            say(stdout, u8s(u8"  重複の持つ LoTW・eQSL・Club Log・QRZ の状態と受領マークをログの QSO ") +
                            std::to_string(s.merged) + u8s(u8" 件に移しました\n"));
        if (s.notes.replaced_characters)
            say(stdout, u8s(u8"  シフト JIS にない文字 ") + std::to_string(s.notes.replaced_characters) +
                            u8s(u8" 字を 〓 にしました\n"));
        // Counted apart from the note above: there a character was read but has no place in
        // Shift-JIS, here the bytes are not UTF-8 at all, which points to an input saved in
        // another encoding.
        if (s.notes.not_utf8)
            say(stdout, u8s(u8"  UTF-8 でないバイト ") + std::to_string(s.notes.not_utf8) +
                            u8s(u8" 個 (別の文字コードの文字) を 〓 にしました\n"));
        if (s.notes.freq_outside_band)
            say(stdout, u8s(u8"  FREQ が BAND の外の QSO ") + std::to_string(s.notes.freq_outside_band) +
                            u8s(u8" 件は BAND から周波数を取りました\n"));
        if (s.notes.reports_not_kept)
            say(stdout, u8s(u8"  記録できない RST ") + std::to_string(s.notes.reports_not_kept) +
                            u8s(u8" 個は空白にしました\n"));
        if (s.notes.codes_not_in_master)
            say(stdout, u8s(u8"  マスターにない CNTY・DXCC ") + std::to_string(s.notes.codes_not_in_master) +
                            u8s(u8" 件は CODE なし\n"));
        if (s.notes.modes_not_in_table)
            say(stdout, u8s(u8"  表にないモード ") + std::to_string(s.notes.modes_not_in_table) +
                            u8s(u8" 件は MODE の先頭 3 字\n"));
        if (s.notes.long_calls)
            say(stdout, u8s(u8"  記録に入りきらないコールサイン ") + std::to_string(s.notes.long_calls) +
                            u8s(u8" 件は拡張表 (.DBX) に全体を保存しました\n"));
        if (s.notes.fields_not_kept)
            say(stdout, u8s(u8"  拡張表に入りきらない項目 ") + std::to_string(s.notes.fields_not_kept) +
                            u8s(u8" 個は保存していません\n"));
        // The name goes through terminal_name() because a file name may hold control characters.
        if (!s.rejects_file.empty())
            say(stdout, u8s(u8"  取り込めなかった記録は ") + terminal_name(s.rejects_file) + u8s(u8" に書きました\n"));
        if (!s.rejects_error.empty())
            say(stderr, u8s(u8"tarnik_adif: 取り込めなかった記録を書けません (") + s.rejects_error + ")\n");
        // Reached after the report, so the error is the last thing the operator reads.
        if (!ok) {
            say(stderr, "tarnik_adif: " + utf8(error) + "\n");
            return 3;
        }
        // Only refused records give 1; duplicates and the notes above leave the code at 0.
        return s.refused ? 1 : 0;
    }
    // A fifth argument is allowed only if it is exactly --no-marks. The count is tested first, so
    // argv[4] is read only when it exists.
    if (verb == "confirm" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--no-marks") == 0))) {
        // An operator whose awards count only cards turns the services' RCV marks off, once in
        // the environment (TARNIK_CONFIRM_MARKS=off) or per run (--no-marks).
        tarnik::adif::ConfirmOptions opt;
        // getenv returns null when the variable is not set, so the pointer is tested before it is
        // compared.
        const char* env = std::getenv("TARNIK_CONFIRM_MARKS");
        // Five arguments can only mean --no-marks here, as the condition above admits nothing
        // else. Either source turns the marks off and neither turns them on, so a run cannot
        // override "off" in the environment. A value such as "OFF" has no effect.
        if (argc == 5 || (env && std::strcmp(env, "off") == 0)) opt.service_marks = false;
        tarnik::adif::ConfirmSummary s;
        std::string error;
        // As with import, the counts are printed before the result is tested.
        const bool ok = tarnik::adif::confirm_log(argv[2], tarnik::adif::log_paths(argv[3]), opt, s, error);
        say(stdout, u8s(u8"読込み ") + std::to_string(s.read) + u8s(u8" 件, 確認 ") + std::to_string(s.matched) +
                        u8s(u8" 件, 確認済み ") + std::to_string(s.already_confirmed) + u8s(u8" 件, 見つからず ") +
                        std::to_string(s.not_found) + u8s(u8" 件") + "\n");
        if (s.not_confirmations)
            say(stdout, u8s(u8"  確認 (QSL_RCVD 等が Y) でない記録 ") + std::to_string(s.not_confirmations) +
                            u8s(u8" 件は読み飛ばしました\n"));
        if (!s.not_found_file.empty())
            say(stdout,
                u8s(u8"  見つからなかった QSO は ") + terminal_name(s.not_found_file) + u8s(u8" に書きました\n"));
        if (!s.not_found_error.empty())
            say(stderr, u8s(u8"tarnik_adif: 見つからなかった QSO を書けません (") + s.not_found_error + ")\n");
        if (!ok) {
            say(stderr, "tarnik_adif: " + utf8(error) + "\n");
            return 3;
        }
        // QSOs that were not found give 1; records skipped because they confirm nothing do not
        // change the code.
        return s.not_found ? 1 : 0;
    }
    // Catches an unknown verb, and import or confirm with arguments they do not take.
    return usage();
}
