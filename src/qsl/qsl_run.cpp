/*
 * Takes QSOs from a print list one at a time and turns them into label pairs or cards in the print
 * job. Both loops follow the same path: may_go_on polls printer and operator, read_qso loads the
 * record and its companion texts, the display hooks run, and select_qso decides whether the QSO is
 * taken and with which band text. Records that went into the job are collected in the result, and
 * the log itself is not written during the run. write_issued_marks and next_start_after work on
 * that collected list afterwards, and offered_start_number searches the log for the next start.
 */
#include "qsl/qsl_run.h"

#include <algorithm>

#include "db/band_marks.h"
#include "db/error_code.h"
#include "qsl/label_pair.h"

namespace tarnik {

namespace {

// One QSO on its way through the loop. select_qso replaces the initial band with the index of the
// band-text entry to print.
struct Selected {
    QsoRecord q;
    CompanionEntry texts;
    int band = BAND_TEXT_DATA_BAND;
};

// Skip passes over this one QSO and the run goes on; End is the operator's ESC and finishes the
// run.
enum class Pick { Take, Skip, End };

bool read_qso(QslRunInput& in, std::uint32_t n, Selected& s) {
    std::vector<std::uint8_t> data(in.qso.data_length());
    if (dbf_read(in.qso, n, data.data()) != err::OK) return false;
    qso_unpack(data.data(), s.q);
    s.texts = CompanionEntry{};
    // An ofs of 0 means the record has no companion entry, so the texts stay as just reset.
    if (in.companion.is_open() && s.q.ofs != 0) companion_read(in.companion, s.q.ofs, s.texts);
    return true;
}

int band_of(const QsoRecord& q) { return band_of_frequency(freq_text(q.freq.data(), 7)); }

// Returns a reference, so the fallback for a run without whole calls has to be a static that
// outlives the call.
const std::string& whole_call_of(const QslRunInput& in, const QsoRecord& q) {
    static const std::string none;
    return in.whole_calls ? in.whole_calls->of(q) : none;
}

// The checks and the band-text choice of one QSO (the comment dialog first for cards).
Pick select_qso(QslRunInput& in, Selected& s, const QslRunHooks& hooks, bool with_comment) {
    // Both refusals come before the dialogs, so the operator is not asked about a QSO that will
    // not print. Route "N" is refused even when already issued QSOs are included.
    const char send = s.q.qsl[1];
    if ((in.mode & QSL_ONLY_NEW) && send != ' ') return Pick::Skip;
    if (s.q.qsl[0] == 'N') return Pick::Skip;
    int b = BAND_TEXT_DATA_BAND;
    if (in.mode & QSL_CONFIRM) {
        if (with_comment && hooks.comment_dialog && !hooks.comment_dialog()) return Pick::End;
        if (hooks.choose_band) {
            b = hooks.choose_band(s.q);
            if (b == BAND_CHOICE_ESC) return Pick::End;
            if (b == BAND_CHOICE_SKIP) return Pick::Skip;
        }
    }
    // Covers the choice "frequency of the data" as well as an unconfirmed run or one without a
    // hook: in these cases the entry follows from the record's own frequency.
    if (b < 0 || b >= BAND_TEXT_DATA_BAND) b = band_of(s.q);  // NO_BAND: the blank entry
    s.band = b;
    return Pick::Take;
}

// The ready check and the ESC poll before each entry; false when the run ends.
bool may_go_on(QslRunInput& in, const QslRunHooks& hooks, QslRunResult& r) {
    if (printer_ready_wait(in.printer) == 1) {
        r.aborted = true;
        return false;
    }
    if (hooks.stop && hooks.stop()) {
        r.stopped = true;
        return false;
    }
    return true;
}

}  // namespace

// A taken QSO waits in `left` until a second one is taken, and only then is the pair printed.
// Records 5, 8 and 9 give the pair 5 and 8, then 9 beside a placeholder. When ESC, a read error or
// the ready check ends the loop while a label waits, that label is neither printed nor listed in
// r.printed.
QslRunResult print_label_pairs(QslRunInput& in, const std::vector<PrintListEntry>& list, long count,
                               const QslRunHooks& hooks) {
    QslRunResult r;
    const LabelLayout layout = label_layout_of(in.bands);
    long remaining = count;
    bool left_waiting = false;
    LabelQso left;
    std::uint32_t left_record = 0;
    LabelQso last_read;
    std::size_t i = 0;
    for (;;) {
        if (!may_go_on(in, hooks, r)) break;
        // Past the end of the list n becomes 0, which is the same end signal as a list entry with
        // record 0.
        const std::uint32_t n = i < list.size() ? list[i].record : 0;
        ++i;
        if (n == 0) {
            if (!left_waiting) break;
            // The placeholder beside an odd last label: no checks, no choice, no mark.
            LabelQso dummy = dummy_label(last_read);
            dummy.band = left.band;
            print_label_pair(in.printer, left, dummy, layout);
            r.printed.push_back(left_record);
            break;
        }
        Selected s;
        if (!read_qso(in, n, s)) break;
        if (hooks.show_qso) hooks.show_qso(n, s.q, s.texts);
        if (hooks.remaining) hooks.remaining(remaining);
        --remaining;
        const std::string& whole = whole_call_of(in, s.q);
        // Taken before the selection, so the placeholder is built from the last QSO read even if
        // that one was skipped.
        last_read = label_of(s.q, n, in.bands.entry[static_cast<std::size_t>(band_of(s.q))], whole);
        Pick pick = select_qso(in, s, hooks, false);
        if (pick == Pick::End) {
            r.stopped = true;
            break;
        }
        if (pick == Pick::Skip) continue;
        LabelQso label = label_of(s.q, n, in.bands.entry[static_cast<std::size_t>(s.band)], whole);
        if (!left_waiting) {
            left = label;
            left_record = n;
            left_waiting = true;
            r.taken = true;
            continue;
        }
        print_label_pair(in.printer, left, label, layout);
        r.printed.push_back(left_record);
        r.printed.push_back(n);
        left_waiting = false;
    }
    return r;
}

QslRunResult print_definition_cards(QslRunInput& in, const QslCardInput& cards, const std::vector<PrintListEntry>& list,
                                    long count, const QslRunHooks& hooks) {
    QslRunResult r;
    long remaining = count;
    for (const PrintListEntry& e : list) {
        if (e.record == 0) break;
        if (!may_go_on(in, hooks, r)) break;
        Selected s;
        if (!read_qso(in, e.record, s)) break;
        if (hooks.show_qso) hooks.show_qso(e.record, s.q, s.texts);
        // The count includes the QSO being shown: the first one shows `count` itself. Skipped QSOs
        // lower it too.
        if (hooks.remaining) hooks.remaining(remaining);
        --remaining;
        Pick pick = select_qso(in, s, hooks, cards.definition.needs_comment);
        if (pick == Pick::End) {
            r.stopped = true;
            break;
        }
        if (pick == Pick::Skip) continue;
        QslCardContext c;
        c.qso = &s.q;
        c.texts = &s.texts;
        c.number = e.record;
        c.band = &in.bands.entry[static_cast<std::size_t>(s.band)];
        c.adjustments = &in.bands;
        c.confirm = (in.mode & QSL_CONFIRM) != 0;
        // The index is read through the pointer for each card, after select_qso has run the
        // comment dialog. A line the operator switches to there is therefore already used on this
        // card.
        if (cards.comments && cards.comment_index)
            c.comment = cards.comments->line[*cards.comment_index % QSL_COMMENT_LINES];
        c.today = cards.today;
        c.whole_call = whole_call_of(in, s.q);
        render_qsl_template(in.printer, cards.definition, c);
        r.taken = true;
        r.printed.push_back(e.record);
    }
    return r;
}

int write_issued_marks(DbfTable& qso, const std::vector<std::uint32_t>& printed, char mark,
                       const std::function<void(std::uint32_t n)>& changed) {
    if (mark == ' ' || mark == '\0') return 0;
    int written = 0;
    std::vector<std::uint8_t> data(qso.data_length());
    for (std::uint32_t n : printed) {
        if (dbf_read(qso, n, data.data()) != err::OK) raise_fatal(err::DB_READ, 0, qso.path);
        const char send = static_cast<char>(data[qso_ofs::QSL + 1]);
        const char route = static_cast<char>(data[qso_ofs::QSL]);
        // Records that already carry the mark are left alone and not reported, so the result
        // counts only real changes.
        if (send == mark || route == 'N') continue;
        if (ErrorCode rc = dbf_write_bytes(qso, n, &mark, qso_ofs::QSL + 2, 1); rc != err::OK)
            raise_fatal(rc, 0, qso.path);
        if (changed) changed(n);
        ++written;
    }
    return written;
}

std::uint32_t next_start_after(const std::vector<std::uint32_t>& printed) {
    if (printed.empty()) return 0;
    // A sorted run prints out of number order, so the highest record counts and not the last in
    // the list: 12, 30, 7 gives 31.
    return *std::max_element(printed.begin(), printed.end()) + 1;
}

OfferedStart offered_start_number(DbfTable& qso, long stored) {
    const long count = static_cast<long>(qso.record_count());
    // With 100 records, a stored 140 starts the search at 100 and a stored 0 starts it at 1. For
    // an empty log the inner max keeps the upper bound at 1, since clamp needs bounds in order;
    // the loop then does not run and the result is 1 with nothing new.
    const long from = std::clamp(stored, 1L, std::max(count, 1L));
    std::vector<std::uint8_t> data(qso.data_length());
    for (long n = from; n <= count; ++n) {
        if (dbf_read(qso, static_cast<std::uint32_t>(n), data.data()) != err::OK) break;
        QsoRecord q;
        qso_unpack(data.data(), q);
        if (q.qsl[0] != 'N' && q.qsl[1] == ' ') return {n, false};
    }
    return {from, true};
}

}  // namespace tarnik
