// The master-file maintenance screen (item M): look up a code, step through the file in code
// order, correct, delete or add an entry. Changes are made at once; leaving the screen puts
// the file in order (finish_master_maintenance).
#include "maint/maint_screens.h"

#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/text_utils.h"
#include "db/band_marks.h"
#include "db/master_lookup.h"
#include "db/master_record.h"
#include "db/ndx_file.h"
#include "db/table_nav.h"
#include "fep/fep.h"
#include "maint/master_ops.h"
#include "maint/screen_text.h"
#include "console/palette.h"
#include "platform/text.h"

#include <array>
#include <cstring>

namespace tarnik::maint {

namespace {

// The strings are blank-padded to the width of their record fields and edited in place; each of
// the 15 mark cells holds one character.
struct EditBuffer {
    std::string code = std::string(6, ' ');
    std::string qth = std::string(34, ' ');
    std::string flg = " ";
    std::string hed = "  ";
    std::string eria = " ";
    std::array<std::string, 15> marks;
    EditBuffer() { marks.fill(" "); }
};

std::uint8_t kind_colour(const std::string& code) {
    switch (code_kind(code.data())) {
        case 4: return palette::CYAN_REVERSE;      // city
        case 5: return palette::YELLOW_REVERSE;    // county
        case 6: return palette::GREEN_REVERSE;     // ward
        case 7: return palette::WHITE_REVERSE;     // town or village
        default: return palette::MAGENTA_REVERSE;  // DX
    }
}

void from_record(const std::uint8_t* d, EditBuffer& b) {
    MasterRecord r;
    master_unpack(d, r);
    b.code.assign(r.code.data(), 6);
    b.qth.assign(r.qth.data(), 34);
    b.flg.assign(1, r.flg);
    b.hed.assign(r.hed.data(), 2);
    b.eria.assign(1, r.eria);
    const std::string m = decode_band_marks(r.marks);
    // The decoded text may be shorter than 15 characters; the cells beyond it become blank.
    for (int i = 0; i < 15; ++i) b.marks[i].assign(1, i < static_cast<int>(m.size()) ? m[i] : ' ');
}

// The colour follows from the code. Mark cells stand 4 columns apart from column 15, so the
// fifteenth is at 15 + 4 * 14 = 71, where edit_master_fields also edits it.
void show_entry(const EditBuffer& b, bool with_marks) {
    const std::uint8_t a = kind_colour(b.code);
    put_text(12, position_word(11, a), shown_text(b.code));
    put_text(22, position_word(11, a), shown_text(b.qth));
    put_text(61, position_word(11, a), shown_text(b.flg));
    put_text(66, position_word(11, a), shown_text(b.hed));
    put_text(72, position_word(11, a), shown_text(b.eria));
    if (with_marks)
        for (int i = 0; i < 15; ++i) put_text(15 + 4 * i, position_word(14, palette::WHITE), shown_text(b.marks[i]));
}

void draw_frame(MaintContext& ctx) {
    DbfTable& m = *ctx.files.master;
    put_textf(3, position_word(2, palette::CYAN), "レコード件数 ･ %ld 件", static_cast<long>(m.record_count()));
    // Only two digits are shown: a year byte of 124 prints as 24.
    put_textf(3, position_word(3, palette::CYAN), "最終更新日 ･･ %02d-%02d-%02d", m.header.date[0] % 100,
              m.header.date[1] % 100, m.header.date[2] % 100);
    put_text(15, position_word(5, palette::YELLOW), "☆ ＪＣＣ，ＪＣＧ　マスターファイル・メンテナンス ☆");
    put_text(21, position_word(8, palette::CYAN), "コードナンバーを入力してください");
    put_textf(13, position_word(10, palette::CYAN), "ﾅﾝﾊﾞｰ        Ｑ    Ｔ    Ｈ%20sﾌﾗｸﾞ  HED  ｴﾘｱ", "");
    // The brackets have to enclose the edit columns. From column 11 the text up to the second
    // opening bracket takes 11 places, so the QTH starts at 22; its 34 blanks and the 5 characters
    // after them put FLG at 61. The empty argument is padded to make the 34 blanks.
    put_textf(11, position_word(11, palette::CYAN), "[      ]  [%34s]   [ ]  [  ]  [ ]", "");
}

// Fields 1-20: CODE, QTH, FLG, HED, ERIA, the 15 mark cells.
void edit_master_fields(int first, int last, EditBuffer& b) {
    int field = first;
    for (;;) {
        KeyCode k = 0;
        // Worked out anew for each field because field 1 can change the code. Codes below '5' get
        // the Japanese input for QTH and HED, and it is switched off after the field so that it
        // does not catch the keys of the next one.
        const bool domestic = b.code[0] < '5';
        switch (field) {
            case 1: k = edit_fixed(12, position_word(11, 0), "!!!!!!", b.code); break;
            case 2:
                if (domestic) fep_on();
                k = edit_text(22, position_word(11, 0), b.qth);
                if (domestic) fep_off();
                break;
            case 3: k = edit_fixed(61, position_word(11, 0), "9", b.flg); break;
            case 4:
                if (domestic) fep_on();
                k = edit_text(66, position_word(11, 0), b.hed);
                if (domestic) fep_off();
                // A first byte from 0x81 to 0x9F is the lead of a double-byte Shift_JIS character.
                // Its second byte may lie between 'a' and 'z', and upper-casing it would turn it
                // into another character.
                if (static_cast<unsigned char>(b.hed[0]) < 0x81 || static_cast<unsigned char>(b.hed[0]) > 0x9F)
                    for (char& c : b.hed) c = platform::upper(c);
                break;
            case 5: k = edit_fixed(72, position_word(11, 0), "9", b.eria); break;
            // Field 6 is mark cell 0 and field 20 is cell 14.
            default: k = edit_fixed(15 + 4 * (field - 6), position_word(14, 0), "!", b.marks[field - 6]); break;
        }
        k &= 0xFF;
        if (k == KEY_F1 || k == KEY_ESC) break;
        if (k == KEY_BS || k == KEY_ARROW_LEFT || k == KEY_ARROW_UP) {
            if (k != KEY_ARROW_UP) field_editor_state().edit_start_position = -1;
            // Going back wraps within the range, going forward does not: with fields 2 to 5, back
            // from 2 leads to 5, but moving on from 5 ends the editing.
            field = field == first ? last : field - 1;
            continue;
        }
        if (field == last) break;
        ++field;
    }
    // Done on every way out, Esc included; leading blanks would otherwise become part of the index
    // keys.
    left_justify(b.code);
    left_justify(b.qth);
    left_justify(b.hed);
}

// Leaves the marks alone; both callers set them separately.
void to_record(const EditBuffer& b, MasterRecord& r) {
    set_field(r.code, b.code);
    set_field(r.qth, b.qth);
    r.flg = b.flg[0];
    set_field(r.hed, b.hed);
    r.eria = b.eria[0];
}

// The key builders have to yield the keys of slots 3 and 4 byte for byte, since browse uses them
// to find the old entry and to put in the new one.
std::string slot3_key(const MasterRecord& r) { return std::string(1, r.flg) + std::string(r.code.data(), 6); }
std::string slot4_key(const MasterRecord& r) { return std::string(1, r.flg) + std::string(r.hed.data(), 2) + r.eria; }

// The pointer is good only as long as the string lives; a temporary key lasts until the end of the
// call it is passed to.
const std::uint8_t* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

void message(int column, std::uint8_t attr, const char* text) {
    put_text(column, position_word(19, attr), text);
    pause_seconds(2);
    clear_row(19);
}

// Adds the code typed; change bit 1 when it was added.
void add_code(MaintContext& ctx, EditBuffer& b, unsigned& flags) {
    put_text(22, position_word(13, palette::RED_REVERSE), "  このナンバーは登録されていません  \a");
    put_text(25, position_word(15, palette::WHITE), "追加しますか？　 y/n");
    if (read_key_translated(-1) != 'Y') return;
    clear_row(13);
    clear_row(15);
    // Starts at field 2, so the code stays the one that was looked up, and stops before the marks,
    // which follow from the code.
    edit_master_fields(2, 5, b);
    put_text(25, position_word(13, palette::YELLOW), "登録してよろしいですか？  y/n");
    if (read_key_translated(-1) != 'Y') return;
    MasterRecord r = MasterRecord::blank();
    to_record(b, r);
    r.marks = marks_reset_value(r.code.data());
    const auto data = master_pack(r);
    if (const ErrorCode c = dbf_append(*ctx.files.master, data.data()); c != err::OK) raise_fatal(c);
    // Comes after the append, when the record count is the number of the new record. Only slot 2
    // gets the key at once, so that the entry can be found and stepped to by code; MASTER_ADDED
    // makes the exit rebuild all three indexes.
    ndx_insert(ctx.files.slots->slot[2], data.data() + master_ofs::CODE, ctx.files.master->record_count());
    message(27, palette::YELLOW_REVERSE, "  １ 件 登 録 し ま し た  \a");
    flags |= MASTER_ADDED;
}

// Browses from the entry found; returns when the operator goes back to the code prompt.
void browse(MaintContext& ctx, std::vector<std::uint8_t>& rec, unsigned& flags) {
    DbfTable& m = *ctx.files.master;
    IndexSlots& slots = *ctx.files.slots;
    put_text(14, position_word(13, palette::WHITE), "19  35   7  10  14  18  21  24  28  50  144 430 120 240 560");
    put_text(6, position_word(14, palette::WHITE), "Wkd Cfm");
    for (;;) {
        EditBuffer b;
        from_record(rec.data(), b);
        show_entry(b, true);
        put_text(13, position_word(17, palette::GREEN), "[↑],[↓]キーで前後します．   D.削除   S.修正   Q.戻る");
        const KeyCode k = read_key_translated(-1);
        if (k == KEY_ARROW_DOWN || k == KEY_ROLL_DOWN || k == KEY_ARROW_UP || k == KEY_ROLL_UP) {
            const bool down = k == KEY_ARROW_DOWN || k == KEY_ROLL_DOWN;
            // The roll keys go five entries at a time, the arrows one.
            const int steps = (k == KEY_ROLL_DOWN || k == KEY_ROLL_UP) ? 5 : 1;
            const ErrorCode c = table_skip(m, rec.data(), down ? steps : -steps, 2, slots);
            // Running off either end wraps to the other. With three entries left, a roll of five
            // lands on the first entry, not on the last.
            if (c == err::INDEX_END) table_first(m, rec.data(), 2, slots);
            if (c == err::INDEX_BEGINNING) table_last(m, rec.data(), 2, slots);
            continue;
        }
        // The delete, the write, the index changes and the re-read below all go by this number.
        const std::uint32_t n = m.current_record;
        if (k == 'D') {
            clear_row(17);
            put_text(21, position_word(17, palette::YELLOW_UNDERLINE), " 本当に削除しますぞ ．いいの？　y/n\a");
            const KeyCode y = read_key_translated(-1);
            clear_row(17);
            if (y != 'Y') continue;
            flags |= MASTER_DELETED;
            // The record is only marked here; MASTER_DELETED makes the rewrite on leaving the
            // screen drop it.
            if (const ErrorCode c = dbf_mark_deleted(m, n); c != err::OK) raise_fatal(c);
            message(27, palette::MAGENTA_REVERSE, "  １ 件 削 除 し ま し た  \a");
            return;
        }
        if (k == 'Q') return;
        if (k == 'S') {
            clear_row(17);
            MasterRecord old;
            master_unpack(rec.data(), old);
            edit_master_fields(1, 20, b);
            // Starts from the old record, which stays untouched because its keys are needed to
            // find the index entries.
            MasterRecord r = old;
            to_record(b, r);
            // Codes from '5' up with a fourth character of 'B' or above get both mark words struck
            // out, whatever was typed in the cells: 600C is struck out, 600A keeps the typed
            // marks.
            if (r.code[0] < '5' || r.code[3] < 'B') {
                std::string text;
                for (const std::string& c : b.marks) text += c;
                r.marks = encode_band_marks(text);
            } else {
                r.marks = BandMarks{MARKS_STRUCK_OUT, MARKS_STRUCK_OUT};
            }
            const auto data = master_pack(r);
            // Compares the packed bytes, so an edit that changes nothing asks no question and
            // writes nothing.
            if (std::memcmp(data.data(), rec.data(), MASTER_DATA_LENGTH) != 0) {
                put_text(24, position_word(17, palette::YELLOW_UNDERLINE), " 登録してよろしいですか？　y/n ");
                const KeyCode y = read_key_translated(-1);
                clear_row(17);
                if (y == 'Y') {
                    if (const ErrorCode c = dbf_write(m, n, data.data()); c != err::OK) raise_fatal(c);
                    const std::string oc(old.code.data(), 6), nc(r.code.data(), 6);
                    index_replace_key(slots.slot[2], n, bytes(oc), bytes(nc));
                    index_replace_key(slots.slot[3], n, bytes(slot3_key(old)), bytes(slot3_key(r)));
                    // An answer of 1 for slot 4 sets the flag that makes the exit rebuild this
                    // index.
                    if (index_replace_key(slots.slot[4], n, bytes(slot4_key(old)), bytes(slot4_key(r))) == 1)
                        flags |= MASTER_KEY_CHANGED;
                    message(27, palette::YELLOW_REVERSE, " １ 件 修 正 し ま し た \a");
                }
            }
            // Read back whether or not the change was written, so a refused edit disappears from
            // the next display.
            if (const ErrorCode c = dbf_read(m, n, rec.data()); c != err::OK) raise_fatal(c);
        }
    }
}

}  // namespace

void master_maintenance(MaintContext& ctx) {
    DbfTable& m = *ctx.files.master;
    IndexSlots& slots = *ctx.files.slots;
    clear_screen();
    unsigned flags = 0;
    std::vector<std::uint8_t> rec(m.data_length());
    for (;;) {
        // Look-ups and browsing run with this off; it is turned on again once the loop is left,
        // before the final rewrite.
        slots.hide_master_entries = false;
        flush_keys();
        clear_rows(11, 24);
        EditBuffer b;
        draw_frame(ctx);
        const KeyCode k = edit_text(12, position_word(11, 0), b.code);
        // Esc or a blank code is the way out.
        if ((k & 0xFF) == KEY_ESC || first_non_blank(b.code) == '\0') break;
        // The index search compares from the first character, so leading blanks would miss the
        // entry.
        left_justify(b.code);
        clear_row(8);
        clear_rows(13, 24);
        put_text(16, position_word(20, palette::YELLOW), "ﾌﾗｸﾞ ･･･ 3=ＤＸ  4=市  5=郡  6=区  7=町  8=村");
        const ErrorCode c = table_seek(m, rec.data(), b.code, 2, slots);
        if (c == err::OK) browse(ctx, rec, flags);
        else if (c == err::INDEX_END) add_code(ctx, b, flags);
        else raise_fatal(c);
    }
    slots.hide_master_entries = true;
    // The flags were gathered over all look-ups, so any number of additions and deletions costs
    // one rewrite. When both happened, the sorting message covers the deletion message.
    if (flags != 0) {
        clear_rows(13, 24);
        if (flags & MASTER_DELETED)
            put_text(20, position_word(14, palette::MAGENTA_BLINK), "削除処理中・しばらくおまちください");
        if (flags & MASTER_ADDED)
            put_text(20, position_word(14, palette::MAGENTA_BLINK), "ソート処理中・しばらくおまちください");
        if (finish_master_maintenance(ctx.files, flags) != err::OK) {
            put_text(15, position_word(16, palette::RED_REVERSE), " ソート失敗！ 作業ファイルが作成できませんでした \a");
            show_failed_file(17, 15, ctx.files.master->path, palette::RED_REVERSE);
            flush_and_read_key();
        }
    }
    clear_screen();
}

}  // namespace tarnik::maint
