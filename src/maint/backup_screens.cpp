// The backup dialog at exit, the disk-by-disk backup and the restore.
#include "maint/maint_screens.h"

#include "console/boxes.h"
#include "console/charset.h"
#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "maint/backup_ops.h"
#include "maint/qso_ops.h"
#include "maint/screen_text.h"
#include "console/palette.h"

#include <algorithm>
#include <cstdio>

namespace tarnik::maint {

namespace {

std::string disk_number(std::uint32_t k) { return full_width_text(std::to_string(k)); }

// The later time counts, since a change to either file makes the log newer than its backup. The
// result is 0 only if neither time can be read, and backup_log then leaves out its question about
// a newer disk.
std::int64_t log_time_of(MaintContext& ctx) {
    return std::max(file_mtime(ctx.files.index_paths.qso_table), file_mtime(ctx.files.companion_path));
}

// The three fields; returns ESC, the answer to the restore question ("Y"), or the ending key.
KeyCode backup_dialog(BackupSettings& s) {
    draw_box(11, 2, 42, 6, BOX_ALT, palette::WHITE);
    std::string drive(1, s.drive);
    std::string batch = s.batch;
    // The edit mask has three places, so the text is brought to exactly that width.
    batch.resize(3, ' ');
    char start[16];
    // The remainder keeps the number within the six places of its field; 120 becomes "120" and
    // three blanks.
    std::snprintf(start, sizeof start, "%-6lu", static_cast<unsigned long>(s.start % 1000000));
    std::string start_text = start;
    put_textf(13, position_word(3, palette::YELLOW), "バックアップドライブ [%c:]", drive[0]);
    put_textf(13, position_word(4, palette::YELLOW), "一度に何件書き込むか [%s]", batch.c_str());
    put_textf(13, position_word(5, palette::YELLOW), "バックアップ開始番号 [%s]", start_text.c_str());
    put_text(13, position_word(8, palette::CYAN), "[Shift]+[Home]でリストア");
    // Editing begins in the last field, where an ending key closes the dialog at once, so
    // unchanged settings are accepted with one key.
    int field = 2;
    KeyCode k = 0;
    for (;;) {
        if (field == 0) k = edit_fixed(35, position_word(3, 0), "!", drive);
        else if (field == 1) k = edit_fixed(35, position_word(4, 0), "###", batch);
        else k = edit_fixed(35, position_word(5, 0), "######", start_text);
        // Leaves before anything is copied to s, so ESC drops all edits.
        if (k == KEY_ESC) return KEY_ESC;
        if (k == KEY_ARROW_UP) {
            field = field == 0 ? 2 : field - 1;
            continue;
        }
        // In the first two fields any key other than ESC and arrow up just moves on. The restore
        // key therefore takes effect only in the start number field.
        if (field == 2) break;
        ++field;
    }
    // Stored before the restore question, because the restore reads from the drive entered here.
    s.drive = drive[0];
    s.batch = batch;
    s.start = static_cast<std::uint32_t>(field_value(start_text));
    if (k == (KEY_HOME_CLR | KEY_SHIFT_FLAG)) {
        put_text(10, position_word(8, palette::CYAN), "データのリストアを行いますか？ y/n\a");
        // The caller compares the answer with 'Y' and ESC only; any other key goes on with the
        // backup.
        return read_key_translated(-1);
    }
    return k;
}

}  // namespace

// Returns false only after the restore branch, whether or not the log was replaced. ESC and a
// backup, finished or not, return true.
bool backup_at_exit(MaintContext& ctx, BackupSettings& s) {
    MaintFiles& f = ctx.files;
    if (const ErrorCode c = commit_qso_files(f); c != err::OK) raise_fatal(c);
    // Taken after the commit, which may itself write the files and so change their times.
    const std::int64_t log_time = log_time_of(ctx);
    const KeyCode k = backup_dialog(s);
    if (k == KEY_ESC) return true;
    if (k == 'Y') {
        restore_from_backup(ctx, s.drive);
        return false;
    }
    // An entry of 0 becomes 1 and one of 999 becomes 200, the largest batch backup_log takes.
    const long batch = std::clamp<long>(field_value(s.batch), 1, BACKUP_BATCH_MAX);
    const std::string folder = ctx.drive_folder(s.drive);
    const long count = static_cast<long>(f.qso->record_count());
    BackupDialogue d;
    // The callbacks hold references to locals of this function, so d must not outlive it;
    // backup_log uses them only during its call.
    d.insert_disk = [&](std::uint32_t k, const std::string& file) {
        // The total starts at column 9, directly after the six places at column 3 that the
        // progress callback fills, so the two read as one "n/total".
        put_textf(9, position_word(1, palette::GREEN), "/%-6ld （%s ==> %s）", count, shown_text(f.qso->path).c_str(),
                  shown_text(file).c_str());
        put_textf(3, position_word(8, palette::CYAN), "%s枚目のディスクをセットしたらどれかキーを押して下さい\a",
                  disk_number(k).c_str());
        // Removes the "writing" notice of the previous disk while the next one is awaited.
        clear_row(10);
        return flush_and_read_key() != KEY_ESC;
    };
    d.disk_newer = [] {
        put_text(3, position_word(10, palette::YELLOW_REVERSE),
                 " バックアップデータの方が新しいのですが、実行しますか？ \a");
        const bool go = flush_and_read_key() != KEY_ESC;
        clear_row(10);
        return go;
    };
    d.retry = [](const std::string& file) {
        put_textf(3, position_word(12, palette::YELLOW_REVERSE), " %s が作成できません  再試行=どれかキー  中止=ESC \a",
                  shown_text(file).c_str());
        const bool again = flush_and_read_key() != KEY_ESC;
        clear_row(12);
        return again;
    };
    d.interrupted = [] { return poll_key(0) == KEY_ESC; };
    d.progress = [](std::uint32_t n) { put_textf(3, position_word(1, palette::GREEN), "%6ld", static_cast<long>(n)); };
    d.writing = [] { put_text(11, position_word(10, palette::YELLOW_BLINK), "バックアップ中"); };
    // Also reached when a sync or close fails or the extension table cannot be copied, so the file
    // shown need not be one with QSOs.
    d.disk_full = [](const std::string& file) {
        put_text(12, position_word(12, palette::YELLOW_REVERSE), " ディスクがいっぱいです \a");
        show_failed_file(13, 12, file, palette::YELLOW_REVERSE);
        flush_and_read_key();
    };
    const BackupOutcome o =
        backup_log(*f.qso, *f.companion, folder, s.start, static_cast<std::uint32_t>(batch), log_time, d);
    // After a good run this is the last QSO written, not the one after it: a backup that ends at
    // 250 stores 250, and the next one writes that line again before going on. After a failed
    // write the old number comes back.
    s.start = o.next_start;
    return true;
}

void restore_from_backup(MaintContext& ctx, char drive) {
    MaintFiles& f = ctx.files;
    clear_screen();
    const std::string folder = ctx.drive_folder(drive);
    // Its destructor removes the temporaries, so each early return below leaves the log as it was
    // without any cleanup of its own.
    RestoreBuild build;
    if (build.begin(f.index_paths.qso_table, f.companion_path) != err::OK) {
        put_text(12, position_word(5, palette::YELLOW_REVERSE), " 作業ファイルが作成できません リストアを中止します \a");
        show_failed_file(6, 12, f.index_paths.qso_table, palette::YELLOW_REVERSE);
        flush_and_read_key();
        return;
    }
    bool stopped = false;
    // A file of the set that was refused: the set goes on past what was read, and a restore
    // of part of it would stand for the whole log, so ESC then leaves the log as it was.
    bool refused = false;
    // k goes up only after a file was added; after any refusal the inner loop asks for the same
    // number again.
    for (std::uint32_t k = 1; !stopped; ++k) {
        const std::string file = backup_file_name(folder, k);
        bool next = false;
        while (!next) {
            put_textf(9, position_word(1, palette::GREEN), "/%-6ld （%s ==> %s）",
                      static_cast<long>(build.record_count()), shown_text(file).c_str(),
                      shown_text(f.qso->path).c_str());
            put_textf(3, position_word(3, palette::CYAN), "%s枚目のディスクをセットしたらどれかキーを押して下さい\a",
                      disk_number(k).c_str());
            // The files carry no end mark, so ESC is also the normal way to end the set: with two
            // disks the operator adds both, then presses ESC at the request for the third.
            if (flush_and_read_key() == KEY_ESC) {
                stopped = true;
                break;
            }
            // Cleared only after the key, so that the message about the previous try stays
            // readable during the request.
            clear_row(5);
            switch (build.add_file(file, k)) {
                case RestoreBuild::FileResult::Added:
                    put_textf(3, position_word(1, palette::GREEN), "%6ld", static_cast<long>(build.record_count()));
                    next = true;
                    // The right disk has now been read in place of the refused one, so the set has
                    // no gap and ESC may complete the restore again.
                    refused = false;
                    break;
                // Does not count as refused: after the last disk there is simply no file with the
                // next number, and ESC must still restore what was read.
                case RestoreBuild::FileResult::CannotOpen:
                    put_textf(12, position_word(5, palette::CYAN), "%sがオープンできません！\a",
                              shown_text(file).c_str());
                    break;
                case RestoreBuild::FileResult::Damaged:
                    put_textf(12, position_word(5, palette::YELLOW_REVERSE),
                              "%sはバックアップファイルではありません！\a", shown_text(file).c_str());
                    refused = true;
                    break;
                case RestoreBuild::FileResult::OutOfSequence:
                    put_textf(12, position_word(5, palette::YELLOW_REVERSE), "%sは続きのディスクではありません！\a",
                              shown_text(file).c_str());
                    refused = true;
                    break;
                // The build may hold part of this file's QSOs, so trying the disk again would
                // append them twice; the only way out is to drop the build.
                case RestoreBuild::FileResult::WriteFailed:
                    put_text(12, position_word(5, palette::YELLOW_REVERSE), " 書き込み失敗 ！ リストアを中止します \a");
                    flush_and_read_key();
                    return;  // the log stays as it was
            }
        }
    }
    if (refused) {
        put_text(12, position_word(5, palette::YELLOW_REVERSE), " リストアを中止しました データは元のままです \a");
        flush_and_read_key();
        return;
    }
    if (build.record_count() == 0) return;  // nothing read: the log stays as it was
    const ErrorCode c = build.finish(f);
    // finish closes the run's handles once it is past its commit point and then reopens them. If
    // either is not open afterwards, the program has no log to work on and cannot go on.
    if (!f.qso->is_open() || !f.companion->is_open()) raise_fatal(c != err::OK ? c : err::CANNOT_OPEN);
    if (c != err::OK) {
        clear_row(5);  // a refused disk's message may still stand there
        put_text(12, position_word(5, palette::YELLOW_REVERSE), " リストア失敗！ データは元のままです \a");
        flush_and_read_key();
    }
}

}  // namespace tarnik::maint
