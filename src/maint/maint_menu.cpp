// The maintenance menu and its one-shot tasks.
#include "maint/maint_screens.h"

#include "console/boxes.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/error_code.h"
#include "maint/master_ops.h"
#include "maint/qso_ops.h"
#include "maint/screen_text.h"
#include "console/palette.h"

#include <array>
#include <cstring>

namespace tarnik::maint {

namespace {

// The first byte of a label doubles as its command: Return on an item is turned into that byte, so
// a label has to start with the letter the menu switch knows.
struct Item {
    int column, row;
    const char* label;
};
// The order is part of the navigation: entries 0 to 4 are the left column and 5 to 8 the right
// one, and maintenance_menu counts on these positions when it moves the bar.
constexpr std::array<Item, 9> ITEMS = {{
    {6, 18, "W. Ｗｋｄ／Ｃｆｍ 件数初期化"},
    {6, 19, "Q. ＱＳＯデータ用ＮＤＸ再構築"},
    {6, 20, "M. マスターデータ追加訂正削除"},
    {6, 21, "D. ＱＳＯデータの削除"},
    {6, 22, "G. 町 村 合 併"},
    {44, 18, "J. マスターデータ用ＮＤＸ再構築"},
    {44, 19, "X. マスターデータＤＸ／町村削除"},
    {44, 20, "O. TARNIK.DBR のサイズ最適化"},
    {44, 21, "T. マスターデータからＱＴＨを転送"},
}};

struct Announcement {
    char letter;
    const char* text;
    std::uint8_t attr;
    const char* done;  // shown when the task has run through
};
// D and M have no entry because they open screens of their own; a letter missing here makes
// maintenance_task return at once. The attribute colours both the announcement and the closing
// text.
constexpr std::array<Announcement, 7> ANNOUNCEMENTS = {{
    {'W', "Ｗｋｄ／Ｃｆｍ件数を最初からやり直します", palette::CYAN, "Ｗｋｄ／Ｃｆｍ件数を初期化しました"},
    {'Q', "ｲﾝﾃﾞｯｸｽ(TARNIK.DX0／DX1)を再構築します", palette::GREEN, "ｲﾝﾃﾞｯｸｽ(TARNIK.DX0／DX1)を再構築しました"},
    {'J', "ｲﾝﾃﾞｯｸｽ(TARNIK.DX2／DX3／DX4)を再構築します", palette::GREEN,
     "ｲﾝﾃﾞｯｸｽ(TARNIK.DX2／DX3／DX4)を再構築しました"},
    {'G', "町・村を一緒に管理するようにします（ﾌﾗｸﾞ8=>7）", palette::MAGENTA, "町・村を一緒に管理するようにしました"},
    {'X', "削除するマスターデータは？    D･ＤＸ   C･町村", palette::YELLOW, "マスターデータを削除しました"},
    {'O', "TARNIK.DBR のサイズを最適化します", palette::CYAN, "TARNIK.DBR のサイズを最適化しました"},
    {'T', "TARNIK.MSTのＱＴＨをTARNIK.DBRに転送します", palette::CYAN, "TARNIK.MSTのＱＴＨをTARNIK.DBRに転送しました"},
}};

void draw_menu() {
    draw_box(3, 17, 78, 23, BOX_ERASE, default_attribute());
    for (const Item& i : ITEMS) put_text(i.column, position_word(i.row, default_attribute()), i.label);
}

void show_count(std::uint32_t total) {
    put_textf(66, position_word(22, palette::WHITE), "/ %-6ld", static_cast<long>(total));
}
void show_n(std::uint32_t n) { put_textf(59, position_word(22, palette::WHITE), "%6ld", static_cast<long>(n)); }

// Each callback carries its own shown flag, so every task needs a fresh one for its total to be
// drawn. The running number appears at every 64th record and at the last: with 200 records, at 64,
// 128, 192 and 200.
Progress counter() {
    return [shown = false](std::uint32_t n, std::uint32_t total) mutable {
        if (!shown) {
            show_count(total);
            shown = true;
        }
        if (n % 64 == 0 || n == total) show_n(n);
    };
}

// Takes the row before the column, the other way round from put_text, and holds the text until a
// key is pressed.
void notice(int row, int column, const char* text) {
    put_text(column, position_word(row, palette::RED_REVERSE), text);
    flush_and_read_key();
}

// The failure of a whole-file rewrite of the file at path: the file is as it was, and the
// operator is told, with the file's name.
// True when the rewrite went through.
bool report_rewrite(ErrorCode c, const std::string& path) {
    if (c == err::OK) return true;
    if (c == err::NO_WORK_SPACE) {
        // The file name is drawn before the message because notice waits for a key; the other way
        // round the operator would see the name only after answering.
        show_failed_file(23, 23, path, palette::RED_REVERSE);
        notice(22, 23, " 作業ドライブの容量が不足です！\a");
        return false;
    }
    if (c == err::WORK_CREATE) {
        show_failed_file(23, 15, path, palette::RED_REVERSE);
        notice(22, 15, " 処理失敗！ 作業ファイルが作成できませんでした \a");
        return false;
    }
    // No return follows in a function that owes a bool, so raise_fatal must not come back.
    raise_fatal(c);
}

// True when the task ran through (a failure has shown its own message).
bool run_task(MaintContext& ctx, char letter, char x_choice) {
    MaintFiles& f = ctx.files;
    switch (letter) {
        case 'Q':
            // The rebuild is given file paths, not the open tables, so pending changes are
            // committed first.
            if (const ErrorCode c = commit_qso_files(f); c != err::OK) raise_fatal(c);
            // Bit n of the mask stands for index slot n: 3 = 1 + 2 selects slots 0 and 1.
            rebuild_standard_indexes(*f.slots, f.index_paths, 3, f.rebuild);
            return true;
        case 'J':
            if (const ErrorCode c = dbf_commit(*f.master); c != err::OK) raise_fatal(c);
            // 28 = 4 + 8 + 16 selects slots 2, 3 and 4, the same value as MASTER_INDEXES in the
            // master operations.
            rebuild_standard_indexes(*f.slots, f.index_paths, 28, f.rebuild);
            return true;
        case 'O': {
            // Doubles as the mark that the total has been drawn: it is 0 until the first callback
            // stores the total in it.
            std::uint32_t total_shown = 0;
            const ErrorCode c =
                companion_optimise(*f.qso, *f.companion, f.companion_path, [&](std::uint32_t n, std::uint32_t total) {
                    if (total_shown == 0) show_count(total_shown = total);
                    if (n % 64 == 0 || n == total) show_n(n);
                });
            // Unlike in report_rewrite, every failure here ends in a message and false; none is
            // raised as fatal.
            if (c != err::OK)
                show_failed_file(23, c == err::NO_WORK_SPACE ? 23 : 30, f.companion_path, palette::RED_REVERSE);
            if (c == err::NO_WORK_SPACE) notice(22, 23, " 作業ドライブの容量が不足です！\a");
            else if (c != err::OK) notice(22, 30, "  最 適 化 失 敗 ！ \a");
            return c == err::OK;
        }
        case 'T': {
            // Not read afterwards: transfer_qth passes the first changed record on through the
            // record_changed callback.
            TransferResult r;
            return report_rewrite(transfer_qth(f, r, counter()), f.qso->path);
        }
        case 'W': return report_rewrite(reset_master_marks(f, counter()), f.master->path);
        case 'G': return report_rewrite(merge_villages(f, counter()), f.master->path);
        case 'X':
            // Goes over the y/n question, which stands at the same row and column.
            put_text(22, position_word(20, palette::BLUE), "削除処理中・しばらくおまちください");
            // maintenance_task lets only D and C through, so the other branch means C.
            return report_rewrite(
                delete_master_entries(f, x_choice == 'D' ? MasterDeletion::Dx : MasterDeletion::TownsAndVillages,
                                      counter()),
                f.master->path);
        default: return false;
    }
}

class ScreenBuildProgress final : public IndexBuildProgress {
public:
    void build_started(const std::string& index_path) override {
        put_text(INDEX_BUILD_MESSAGE_COL, position_word(INDEX_BUILD_MESSAGE_ROW, INDEX_BUILD_MESSAGE_ATTR),
                 index_build_message(index_path));
    }
};

}  // namespace

IndexBuildProgress& screen_build_progress() {
    // One instance without state serves all callers, and the reference stays valid after the call.
    static ScreenBuildProgress p;
    return p;
}

void maintenance_task(MaintContext& ctx, char letter) {
    const Announcement* a = nullptr;
    for (const Announcement& x : ANNOUNCEMENTS)
        if (x.letter == letter) a = &x;
    if (!a) return;
    draw_box(4, 17, 77, 23, BOX_ERASE, default_attribute());
    put_text(20, position_word(18, a->attr), a->text);
    char x_choice = 0;
    if (letter == 'X') {
        const KeyCode k = read_key_translated(-1);
        if (k == 'D') {
            // Lies exactly over the choice in the announcement: that starts at column 20, and 13
            // double-width characters (26 columns) and 4 blanks lead to 50. The first choice takes
            // 6 columns and 3 blanks follow, so the second is at 59.
            put_text(50, position_word(18, palette::YELLOW_REVERSE), "D･ＤＸ");
        } else if (k == 'C') {
            put_text(59, position_word(18, palette::YELLOW_REVERSE), "C･町村");
        } else {
            return;
        }
        x_choice = static_cast<char>(k);
    }
    put_text(22, position_word(20, palette::WHITE), "実施してよろしいですか？    y/n\a");
    // A refusal leaves the box standing; maintenance_menu paints over it when it draws itself
    // again.
    if (read_key_translated(-1) != 'Y') return;
    put_text(30, position_word(22, palette::MAGENTA_BLINK), "た だ 今 処 理 中  ！");
    const bool done = run_task(ctx, letter, x_choice);
    // The box is cleared after a failure too, since run_task has already shown its message and
    // waited for a key.
    draw_box(4, 17, 77, 23, BOX_ERASE, default_attribute());
    if (done) {
        put_text(20, position_word(18, a->attr), a->done);
        put_text(30, position_word(22, palette::YELLOW), "完 了 ！\a");
        pause_seconds(2);
        draw_box(4, 17, 77, 23, BOX_ERASE, default_attribute());
    }
}

void maintenance_menu(MaintContext& ctx) {
    for (;;) {
        draw_menu();
        int item = 0;
        for (;;) {
            const Item& cur = ITEMS[item];
            // The bar is drawn for the wait only and taken back before the key is acted on, so no
            // old bar stays behind when the item changes.
            put_text(cur.column, position_word(cur.row, palette::CYAN_REVERSE), cur.label);
            KeyCode k = read_key_translated(-1);
            put_text(cur.column, position_word(cur.row, default_attribute()), cur.label);
            if (k == KEY_ARROW_DOWN) {
                item = (item + 1) % 9;
                continue;
            }
            if (k == KEY_ARROW_UP) {
                // Adding 8 modulo 9 steps back by one without going negative: 0 becomes 8, 3
                // becomes 2.
                item = (item + 8) % 9;
                continue;
            }
            if (k == KEY_ARROW_RIGHT || k == KEY_ARROW_LEFT || k == KEY_SPACE) {
                // Changes the column on the same row: 2 goes to 7 and back to 2. The right column
                // is one shorter, so 4 is held at 8, and from there the way back leads to 3.
                item = item <= 4 ? std::min(item + 5, 8) : item - 5;
                continue;
            }
            if (k == KEY_RETURN) k = static_cast<unsigned char>(cur.label[0]);
            switch (k) {
                // D and M close the menu when their screens end, while the one-shot tasks come
                // back to it.
                case 'D': delete_qsos(ctx); return;
                case 'M': master_maintenance(ctx); return;
                case 'W':
                case 'Q':
                case 'J':
                case 'G':
                case 'X':
                case 'O':
                // This break leaves only the switch; the one after it ends the key loop, so the
                // menu is drawn afresh.
                case 'T': maintenance_task(ctx, static_cast<char>(k)); break;
                default: return;
            }
            break;  // redraw with item 0
        }
    }
}

}  // namespace tarnik::maint
