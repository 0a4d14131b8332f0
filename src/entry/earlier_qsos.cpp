#include "entry/earlier_qsos.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/boxes.h"
#include "console/charset.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/companion_file.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "entry/earlier_qsos_text.h"
#include "entry/entry_screen.h"
#include "settings/settings_file.h"
#include "entry/entry_state.h"
#include "entry/record_browse.h"
#include "console/palette.h"

namespace tarnik {

namespace {

constexpr std::uint8_t ATTR_NO_LABEL = palette::CYAN;
constexpr std::uint8_t ATTR_BOX = palette::GREEN_REVERSE;  // also the list lines
constexpr std::uint8_t ATTR_TITLE = palette::WHITE_REVERSE;
constexpr std::uint8_t ATTR_HEADER = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_HIGHLIGHT = palette::CYAN_REVERSE;
constexpr int LIST_TOP = 16, LIST_BOTTOM = 23;

#define RULE "\x86\xA5"
constexpr const char* HEADER = "No  Ｐ " RULE "ＤＡＴＥ" RULE " TIME " RULE "FREQ" RULE "MODE" RULE " ＮＡＭＥ " RULE
                               "  Ｑ    Ｔ    Ｈ  " RULE "QSL S R";
#undef RULE

// The record numbers of the station's QSOs in index order: the newest EARLIER_QSO_MAX of them,
// and how many there are in all.
struct EarlierList {
    std::vector<std::uint32_t> records;
    long found = 0;
    std::vector<std::uint32_t> older;  // the QSOs before the newest EARLIER_QSO_MAX (for the summary)

    // The number of the QSO at position i of the list (the first QSO of all is 1).
    long number(std::size_t i) const { return found - static_cast<long>(records.size()) + static_cast<long>(i) + 1; }
};

EarlierList collect(IndexFile& calls, std::uint32_t first, std::string_view call6) {
    // The caller's look-up leaves the index on the first QSO; otherwise it is looked up again.
    std::uint32_t n = first;
    bool walk = true;
    if (ndx_current_recno(calls) != first) {
        const std::uint32_t found = ndx_seek(calls, call6, 6);
        if (found != 0) n = found;
        else walk = false;
    }
    std::vector<std::uint32_t> ring(EARLIER_QSO_MAX);
    EarlierList list;
    while (n != 0) {
        std::uint32_t& slot = ring[static_cast<std::size_t>(list.found) % EARLIER_QSO_MAX];
        if (static_cast<std::size_t>(list.found) >= EARLIER_QSO_MAX) list.older.push_back(slot);
        slot = n;
        ++list.found;
        if (!walk) break;
        n = ndx_next(calls);
        if (n != 0 && ndx_current_key(calls).substr(0, 6) != call6) break;
    }
    const std::size_t kept = std::min<std::size_t>(static_cast<std::size_t>(list.found), EARLIER_QSO_MAX);
    const std::size_t oldest = static_cast<std::size_t>(list.found) % EARLIER_QSO_MAX;
    list.records.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i)
        list.records.push_back(kept < EARLIER_QSO_MAX ? ring[i] : ring[(oldest + i) % EARLIER_QSO_MAX]);
    return list;
}

// One earlier QSO; a record that cannot be read or belongs to another station means the index
// no longer fits the table.
QsoRecord read_earlier(DbfTable& qso, std::uint32_t n, std::string_view call6) {
    std::vector<std::uint8_t> data(qso.data_length());
    if (data.size() < QSO_DATA_LENGTH || dbf_read(qso, n, data.data()) != err::OK)
        raise_fatal(err::NEEDS_REBUILD, 0, qso.path);
    QsoRecord r;
    qso_unpack(data.data(), r);
    if (std::string_view(r.calls.data(), 6) != call6) raise_fatal(err::NEEDS_REBUILD, 0, qso.path);
    return r;
}

// Its texts; a companion entry that cannot be read shows as empty.
CompanionEntry read_texts(CompanionFile* comp, const QsoRecord& r) {
    CompanionEntry e;
    if (comp && r.ofs != 0 && companion_read(*comp, r.ofs, e) != err::OK) e = CompanionEntry{};
    return e;
}

void draw_line(int row, long number, const QsoRecord& r, const CompanionEntry* texts, bool highlighted) {
    put_text(2, position_word(row, highlighted ? ATTR_HIGHLIGHT : ATTR_BOX), earlier_qso_line(number, r, texts));
}

void draw_frame(const std::string& call7) {
    put_text(1, position_word(4, ATTR_NO_LABEL), " No              ");
    draw_box(1, 14, 80, 24, BOX_SQUARE, ATTR_BOX);
    set_scroll_region(2, 15, 79, 23);
    clear_region();
    set_scroll_region(2, LIST_TOP, 79, LIST_BOTTOM);
    const bool seven = call7.size() > 6 && call7[6] != ' ';
    put_text(23, position_word(14, ATTR_TITLE), full_width_text(call7.substr(0, seven ? 7 : 6)));
    put_text(seven ? 37 : 35, position_word(14, ATTR_TITLE), "局とのＱＳＯデータです");
    put_text(2, position_word(15, ATTR_HEADER), HEADER);
}

// Return in full mode: the QSO's station data come into the form; what belongs to the QSO
// being logged now stays.
void take_over(RunContext& run, const QsoRecord& r, const CompanionEntry& texts) {
    EntryForm& form = entry_state().form;
    const EntryForm kept = form;
    form_from_record(form, r, texts);
    for (EntryFieldSpan f : {form::DATE, form::TIME, form::HIS, form::MY, form::FREQ, form::MODE})
        std::copy_n(kept.field(f), f.width, form.field(f));
    const char qsl = run.settings.qsl_initial();
    form.set(form::QSL, std::string(1, qsl == '\0' ? ' ' : qsl));
    form.set(form::SEND, " ");
    form.set(form::RCV, " ");
}

// The scroll region of the screen before the window, put back when it closes.
class RegionKeeper {
public:
    RegionKeeper() : saved_(console().region) {}
    ~RegionKeeper() { console().region = saved_; }
    RegionKeeper(const RegionKeeper&) = delete;
    RegionKeeper& operator=(const RegionKeeper&) = delete;

private:
    ScrollRegion saved_;
};

}  // namespace

FieldLetter show_earlier_qsos(RunContext& run, std::uint32_t first_record) {
    EntryState& st = entry_state();
    LogFiles& files = run.log();
    if (!files.open_qso() || !files.calls() || first_record == 0) return LETTER_IGN;
    const bool short_mode = st.current_flags().earlier_shown;
    const std::string call7(st.form.text(form::CALLSIGN));
    const std::string call6 = call7.substr(0, 6);
    const EarlierList list = collect(*files.calls(), first_record, call6);
    const std::size_t count = list.records.size();

    KeyCode key = 0;
    bool summary = false;
    QsoRecord newest;
    CompanionEntry newest_texts;
    int received = 0;
    bool all_no_qsl = true;
    {
        SavedArea rows(1, 4, 80, 24);
        RegionKeeper region;
        draw_frame(call7);

        // The texts are read for the newest QSOs only: a station worked hundreds of times is
        // listed at the speed of the record reads.
        const std::size_t recent = count > EARLIER_QSO_RECENT ? count - EARLIER_QSO_RECENT : 0;
        const std::size_t start = short_mode ? recent : 0;
        int row = LIST_TOP - 1;
        QsoRecord cur;
        CompanionEntry cur_texts;
        bool interrupted = false;
        for (std::size_t i = start; i < count; ++i) {
            if (row == LIST_BOTTOM) {
                if (!short_mode) {
                    if (KeyCode k = poll_key()) {
                        key = k;
                        interrupted = true;
                        break;
                    }
                }
                scroll_region_up();
            } else {
                ++row;
            }
            cur = read_earlier(files.qso, list.records[i], call6);
            const bool with_texts = i >= recent;
            cur_texts = with_texts ? read_texts(files.open_companion(), cur) : CompanionEntry{};
            draw_line(row, list.number(i), cur, with_texts ? &cur_texts : nullptr, false);
            if (cur.qsl[2] != ' ') ++received;
            if (cur.qsl[0] != 'N') all_no_qsl = false;
        }

        if (!interrupted) {
            if (!short_mode) {
                put_text(21, position_word(24, ATTR_BOX), "[↑]・[↓]で前後  [ﾘﾀｰﾝ]でデータ取り込み\a");
                newest = cur;
                newest_texts = cur_texts;
            }
            std::size_t at = count - 1;
            for (;;) {
                draw_line(row, list.number(at), cur, &cur_texts, true);
                key = read_key();
                draw_line(row, list.number(at), cur, &cur_texts, false);
                if (key == KEY_ARROW_UP) {
                    if (at == 0) {
                        key_click();
                        continue;
                    }
                    --at;
                    if (row == LIST_TOP) scroll_region_down();
                    else --row;
                } else if (key == KEY_ARROW_DOWN) {
                    if (at + 1 == count) {
                        key_click();
                        continue;
                    }
                    ++at;
                    if (row == LIST_BOTTOM) scroll_region_up();
                    else ++row;
                } else {
                    break;
                }
                cur = read_earlier(files.qso, list.records[at], call6);
                cur_texts = read_texts(files.open_companion(), cur);
                show_record(list.records[at], cur, cur_texts, run.whole_calls);  // as the record browser shows it
            }
            if (!short_mode) {
                if (key == KEY_RETURN) take_over(run, cur, cur_texts);
                summary = true;
            }
        }
    }

    const FieldLetter next = next_field(run, key, NO_NEIGHBOUR, NO_NEIGHBOUR);
    if (summary) {
        // The cards of the QSOs too old for the list count as well.
        for (std::uint32_t n : list.older) {
            const QsoRecord r = read_earlier(files.qso, n, call6);
            if (r.qsl[2] != ' ') ++received;
            if (r.qsl[0] != 'N') all_no_qsl = false;
        }
        st.current_flags().earlier_shown = true;
        show_earlier_summary(newest, newest_texts, list.found, received, all_no_qsl);
    }
    return next;
}

}  // namespace tarnik
