// The QSO deletion (item D), the join (letter T) and the date and time sort (letter S).
#include "maint/maint_screens.h"

#include "console/boxes.h"
#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/companion_file.h"
#include "db/error_code.h"
#include "db/free_space.h"
#include "maint/maint_replace_file.h"
#include "maint/qso_ops.h"
#include "maint/screen_text.h"
#include "console/palette.h"

#include <cstdio>
#include <algorithm>
#include <sys/stat.h>

namespace tarnik::maint {

namespace {

void flush_and_pause(int seconds) { pause_seconds(seconds); }

// When the context offers no buffer, buf points into own, so own must outlive every use of buf and
// must not be resized meanwhile.
void work_buffer_or_own(MaintContext& ctx, std::vector<std::uint8_t>& own, std::uint8_t*& buf, std::size_t& size) {
    if (ctx.work_buffer && !ctx.work_buffer->empty()) {
        buf = ctx.work_buffer->data();
        size = ctx.work_buffer->size();
    } else {
        own.resize(10242);
        buf = own.data();
        size = own.size();
    }
}

void show_record_line(MaintContext& ctx, const QsoRecord& r) {
    draw_box(1, 19, 80, 21, BOX_ROUNDED, palette::RED);
    CompanionEntry e;
    // An unreadable companion text leaves the entry empty, and the rest of the record is still
    // shown for the confirmation.
    if (companion_read(*ctx.files.companion, r.ofs, e) != err::OK) e = CompanionEntry{};
    const std::uint16_t pos = position_word(20, palette::WHITE);
    put_text(2, pos, shown_text(std::string_view(r.calls.data(), 6)) + r.ign);
    const std::string potbl(r.potbl.data(), 3);
    // The slash and suffix appear only when the field holds something other than blanks.
    if (first_non_blank(potbl) != '\0') put_textf(9, pos, "/%s", shown_text(potbl).c_str());
    put_text(14, pos, date_text(r));
    put_textf(24, pos, "%s  %s %s %s", time_text(r).c_str(), shown_text(std::string_view(r.name.data(), 12)).c_str(),
              shown_text(std::string_view(r.code.data(), 6)).c_str(), shown_text(e.get(CompanionText::QTH)).c_str());
}

}  // namespace

// Asks for record numbers one after another, shows each record and collects the confirmed ones.
// The table stays untouched until the loop ends, so the numbers the user sees do not shift between
// two deletions.
void delete_qsos(MaintContext& ctx) {
    MaintFiles& f = ctx.files;
    clear_screen();
    // The marks are kept here and taken in one pack when the screen is left, so that a run
    // that dies on the way leaves either every mark taken or none.
    std::vector<std::uint32_t> marked;
    for (;;) {
        flush_keys();
        clear_rows(17, 24);
        draw_box(13, 8, 69, 14, BOX_ROUNDED, palette::CYAN);
        put_text(24, position_word(7, palette::CYAN), "《  Ｑ Ｓ Ｏ デ ー タ の 削 除  》");
        put_text(18, position_word(10, palette::YELLOW), "削除するレコードナンバーを指定してください.");
        put_text(18, position_word(12, palette::YELLOW), "［      ］    [ESC]=終了");
        std::string number(6, ' ');
        const KeyCode k = edit_fixed(20, position_word(12, 0), "999999", number);
        // ESC or an empty field ends the input but does not discard the marks: those already
        // confirmed are packed below.
        if (k == KEY_ESC || first_non_blank(number) == '\0') break;
        const long n = field_value(number);
        std::uint8_t data[QSO_DATA_LENGTH];
        // Zero is caught before the conversion to an unsigned record number and treated like a
        // number past the end.
        const ErrorCode c = n < 1 ? err::RECORD_BELOW_1 : dbf_read(*f.qso, static_cast<std::uint32_t>(n), data);
        // These two codes mean a mistyped number, so the user is asked again; other read failures
        // go to raise_fatal.
        if (c == err::RECORD_BELOW_1 || c == err::RECORD_PAST_END) {
            put_text(28, position_word(17, palette::YELLOW_REVERSE), "  ナンバーの指定が違います  \a");
            flush_and_pause(2);
            continue;
        }
        if (c != err::OK) raise_fatal(c);
        QsoRecord r;
        qso_unpack(data, r);
        show_record_line(ctx, r);
        put_text(20, position_word(17, palette::WHITE), "以下を削除します。よろしいですか？　y/n");
        if (read_key_translated(-1) != 'Y') continue;
        // Only remembered here. The same number may be entered twice, as the pack removes repeats
        // from its own copy.
        marked.push_back(static_cast<std::uint32_t>(n));
        put_textf(29, position_word(23, palette::YELLOW), "No %ld を削除しました\a", n);
        flush_and_pause(2);
    }
    if (!marked.empty()) {
        clear_rows(16, 24);
        put_text(20, position_word(16, palette::MAGENTA_BLINK), "削除処理中・しばらくおまちください");
        std::vector<std::uint8_t> own;
        std::uint8_t* buf = nullptr;
        std::size_t size = 0;
        work_buffer_or_own(ctx, own, buf, size);
        if (const ErrorCode c = pack_deleted_qsos(f, buf, size, marked); c != err::OK) raise_fatal(c, 0, f.qso->path);
        clear_row(16);
        // pack_deleted_qsos took the list by value, so this one is still unsorted and may hold
        // repeats. Entries 5, 3, 5 become 3, 5, 5 and count as 2.
        std::sort(marked.begin(), marked.end());
        const auto distinct = std::unique(marked.begin(), marked.end()) - marked.begin();  // a number typed twice
        put_textf(20, position_word(16, palette::YELLOW), "%ld 件のＱＳＯを削除しました　完 了 ！\a",
                  static_cast<long>(distinct));
        flush_and_pause(2);
    }
    clear_screen();
}

// Checks the room, asks for confirmation, runs the sort and reports the result. Once the sort has
// run, the table may be on a new handle, so its state is looked at before the result code.
void sort_by_date_time(MaintContext& ctx) {
    MaintFiles& f = ctx.files;
    draw_box(4, 17, 77, 23, BOX_ERASE, default_attribute());
    put_text(20, position_word(17, palette::CYAN), "★ 日付と時間によるＱＳＯデータのソート ★");
    // The same figure that sort_qsos_by_date_time checks again. Testing it here refuses the sort
    // before the user is asked to confirm.
    const std::uint64_t need = sort_space_needed(f.qso->header.end_offset() + 1);
    if (!disk_has_room(folder_of(f.qso->path), need)) {
        put_text(24, position_word(22, palette::RED_REVERSE), " 作業ドライブの容量が不足です！\a");
        show_failed_file(21, 24, f.qso->path, palette::RED_REVERSE);
        flush_and_read_key();
        return;
    }
    put_text(25, position_word(19, palette::YELLOW), "実行してよろしいですか？   y/n");
    if (read_key_translated(-1) != 'Y') return;
    put_text(25, position_word(19, palette::YELLOW_BLINK), "     た だ 今 処 理 中  ！    ");
    put_textf(68, position_word(18, palette::WHITE), "/ %-6ld", static_cast<long>(f.qso->record_count()));
    const ErrorCode c = sort_qsos_by_date_time(f);
    // The rewrite closes and reopens the table. If the reopening failed there is no table to go on
    // with, so this cannot be handled as an ordinary sort failure.
    if (!f.qso->is_open()) raise_fatal(c != err::OK ? c : err::CANNOT_OPEN);
    if (c == err::OK) {
        put_textf(61, position_word(18, palette::WHITE), "%6ld", static_cast<long>(f.qso->record_count()));
        return;
    }
    // This code can still arrive after the check above, for example when the disk fills up during
    // the rewrite.
    if (c == err::NO_WORK_SPACE) put_text(24, position_word(22, palette::RED_REVERSE), " 作業ドライブの容量が不足です！\a");
    else put_text(15, position_word(22, palette::RED_REVERSE), " ソート失敗！ 作業ファイルが作成できませんでした \a");
    // The column matches that of the message on the row below, so the file name stands right above
    // it.
    show_failed_file(21, c == err::NO_WORK_SPACE ? 24 : 15, f.qso->path, palette::RED_REVERSE);
    flush_and_read_key();
}

namespace {

// Used for the message only, after the drive letter; the file opened comes from drive_folder.
constexpr const char* SOURCE_TABLE = ":\\TARNIK.DBS";

// Avoids a doubled separator: "/a/" and "/a" both give "/a/TARNIK.DBS". An empty folder gives the
// bare name, relative to the working directory.
std::string in_folder(const std::string& folder, const char* name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Writes over the row that later holds the record range; the next round of the drive loop blanks
// it.
void join_message(int column, const char* text, int seconds) {
    put_text(column, position_word(15, palette::YELLOW_REVERSE), text);
    flush_and_pause(seconds);
}

// A drive letter here names a folder: which variable sets it, under the refusal.
void drive_hint(char letter) {
    char m[120];
    std::snprintf(m, sizeof m, "%c: は環境変数 TARNIK_DRIVE_%c のフォルダ（未設定はホーム）", letter, letter);
    put_text(10, position_word(16, palette::CYAN), m);
}

}  // namespace

// Each round of the outer loop picks the two source files, opens them read-only, asks for a record
// range and runs one join. ESC at the drive fields leaves the screen, while ESC at the range
// fields ends only the current round.
void join_qso_data(MaintContext& ctx) {
    MaintFiles& f = ctx.files;
    clear_screen();
    put_text(21, position_word(8, palette::YELLOW), "★ ＱＳＯデ－タ（TARNIK.DBS）の結合 ★");
    draw_box(7, 9, 77, 17, BOX_ROUNDED, palette::RED);
    put_text(9, position_word(11, palette::CYAN), "他のディスクのＱＳＯデータを現在使用中のＱＳＯデータに結合します．");
    put_text(9, position_word(13, palette::CYAN), "ドライブを指定して下さい．    :\\TARNIK.DBS");
    put_text(39, position_word(14, palette::CYAN), ":\\TARNIK.DBR");
    // Declared outside the loop, so the next round offers the letters typed last.
    std::string d1 = "A", d2 = "A";
    for (;;) {
        flush_keys();
        clear_rows(18, 25);
        put_text(10, position_word(15, default_attribute()), blanks(64));
        KeyCode k = 0;
        int field = 0;
        // Field 0 is the table's drive, field 1 the companion's. Any key but ESC that ends field 0
        // moves on to field 1; there, left or up goes back and any other key accepts both.
        for (;;) {
            k = edit_fixed(38, position_word(field == 0 ? 13 : 14, 0), "!", field == 0 ? d1 : d2);
            if (k == KEY_ESC) break;
            if (field == 1 && (k == KEY_ARROW_LEFT || k == KEY_ARROW_UP)) {
                field = 0;
                continue;
            }
            if (field == 1) break;
            field = 1;
        }
        if (k == KEY_ESC) break;
        put_text(10, position_word(16, default_attribute()), blanks(64));  // the last drive hint
        const std::string src_table = in_folder(ctx.drive_folder(d1[0]), "TARNIK.DBS");
        const std::string src_comp = in_folder(ctx.drive_folder(d2[0]), "TARNIK.DBR");
        // The log in use must not be its own source. The table is tested second, so its letter is
        // the one named when both files are in use.
        char on_data = 0;
        if (ctx.open_data_files.contains(src_comp)) on_data = d2[0];
        if (ctx.open_data_files.contains(src_table)) on_data = d1[0];
        if (on_data) {
            drive_hint(on_data);
            join_message(25, " データドライブは指定できません ！ \a", 2);
            continue;
        }
        DbfTable src;
        CompanionFile comp;
        if (dbf_open(src_table, src, DbfAccess::ReadOnly) != err::OK) {
            char m[200];
            std::snprintf(m, sizeof m, " %c%s がオープンできません ！ \a", d1[0], SOURCE_TABLE);
            drive_hint(d1[0]);
            join_message(25, m, 3);
            continue;
        }
        if (companion_open(src_comp, comp, DbfAccess::ReadOnly) != err::OK) {
            // The guard that closes both files does not exist yet, so the table has to be closed
            // by hand here.
            dbf_close(src);
            char m[200];
            std::snprintf(m, sizeof m, " %c:\\TARNIK.DBR がオープンできません ！ \a", d2[0]);
            drive_hint(d2[0]);
            join_message(25, m, 3);
            continue;
        }
        // From here on every way out of the round, including each continue, closes both source
        // files. It holds references, so it must be declared after src and comp to be destroyed
        // before them.
        struct Closer {
            DbfTable& t;
            CompanionFile& c;
            ~Closer() {
                dbf_close(t);
                companion_close(c);
            }
        } closer{src, comp};
        if (src.record_count() == 0) {
            join_message(27, "  レコード件数がゼロです ！  \a", 3);
            continue;
        }
        // qso_unpack relies on the fixed QSO layout, so a table with another record length is
        // refused before a record is read.
        if (src.header.record_length != QSO_RECORD_LENGTH) {
            join_message(28, "  データの型が違います ！  \a", 3);
            continue;
        }
        put_text(15, position_word(15, palette::CYAN), "レコードナンバー[      ]から[      ]までを読み込む");
        std::string a = "1     ";
        char lastbuf[16];
        // Left-aligned and padded to the six places of the field: 120 records give "120   ", so
        // the default range is the whole source.
        std::snprintf(lastbuf, sizeof lastbuf, "%-6ld", static_cast<long>(src.record_count()));
        std::string b = lastbuf;
        bool interrupted = false;
        bool check = false;
        // Repeats until a range is accepted and a join has run, or ESC is pressed. The typed
        // numbers stay in a and b between attempts.
        for (;;) {
            int fld = 0;
            for (;;) {
                k = edit_fixed(fld == 0 ? 32 : 44, position_word(15, 0), "######", fld == 0 ? a : b);
                if (k == KEY_ESC) break;
                if (fld == 1 && (k == KEY_ARROW_UP || k == KEY_ARROW_LEFT || k == KEY_BS)) {
                    if (k != KEY_ARROW_UP) field_editor_state().edit_start_position = -1;
                    fld = 0;
                    continue;
                }
                if (fld == 1) break;
                fld = 1;
            }
            if (k == KEY_ESC) {
                interrupted = true;
                break;
            }
            // A blank field yields 0 and fails the test below. With 120 source records, 1 to 120
            // passes, while 50 to 10 and 1 to 121 are refused.
            const long first = field_value(a), last = field_value(b);
            if (!(1 <= first && first <= last && last <= static_cast<long>(src.record_count()))) {
                put_text(29, position_word(18, palette::YELLOW_REVERSE), "  不正なナンバーです  \a");
                flush_and_pause(2);
                clear_row(18);
                continue;
            }
            put_text(14, position_word(18, palette::YELLOW), "C. 重複チェックあり   A. 重複チェックなし   etc. 中 断");
            const KeyCode choice = read_key_translated(-1);
            clear_row(18);
            // Any other key starts no join and returns to the range fields.
            if (choice != 'C' && choice != 'A') continue;
            check = choice == 'C';
            put_text(30, position_word(18, palette::GREEN_BLINK), "た だ 今 処 理 中  ！");
            // Both ends count, so 11 to 20 shows a total of 10. join_qsos reports its progress
            // against this, skipped duplicates included.
            put_textf(72, position_word(3, palette::WHITE), "/ %-6ld", last - first + 1);
            JoinRequest req;
            req.first = static_cast<std::uint32_t>(first);
            req.last = static_cast<std::uint32_t>(last);
            req.check_duplicates = check;
            // join_qsos calls this before each source record, so ESC takes effect between two QSOs
            // and never halfway through one.
            req.interrupted = [] { return poll_key(0) == KEY_ESC; };
            req.progress = [](std::uint32_t n) {
                put_textf(65, position_word(3, palette::WHITE), "%6ld", static_cast<long>(n));
            };
            const JoinResult r = join_qsos(f, src, comp, req);
            interrupted = r.interrupted;
            // Shown as interrupted too. The counts below still appear, as QSOs may have been
            // appended before the failure.
            if (r.failure != err::OK) {
                put_text(30, position_word(20, palette::YELLOW_REVERSE), " 書き込み失敗 ！ ");
                show_failed_file(19, 30, f.qso->path, palette::YELLOW_REVERSE);
                interrupted = true;
            }
            if (check)
                put_textf(20, position_word(21, palette::YELLOW), "%ld 件を追加しました（重複 %ld 件をスキップ）",
                          static_cast<long>(r.appended), static_cast<long>(r.skipped));
            else
                put_textf(20, position_word(21, palette::YELLOW), "%ld 件を追加しました",
                          static_cast<long>(r.appended));
            break;
        }
        clear_row(18);
        if (interrupted) put_text(29, position_word(18, palette::YELLOW), "中断しました  Press any key\a");
        else put_text(30, position_word(18, palette::YELLOW), "完 了 ！  Press any key\a");
        // The source files stay open during this wait; the guard closes them when the round ends.
        flush_and_read_key();
    }
    clear_screen();
}

}  // namespace tarnik::maint
