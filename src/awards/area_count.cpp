/*
 * Counts the log in two ways for one screen: QSOs per call area and band by reading the table
 * record by record, and different stations by walking the call index. Both counts report through
 * CountProgress and return false once its stop test says so, which is how ESC ends them. The
 * screen waits for a Y, fills in the area table when the first count is complete, then runs the
 * second with the same callbacks plus one for the stations.
 */
#include "awards/area_count.h"

#include <cstdio>

#include "awards/shown_text.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "db/master_lookup.h"
#include "console/palette.h"
#include "platform/text.h"

namespace tarnik {

namespace {

bool esc_pending() { return poll_key() == KEY_ESC; }

}  // namespace

// The order of the tests gives a suffix priority over the call: JA1ABC with the suffix "3  "
// counts for area 3. A suffix such as "QRP" passes neither suffix test and leaves the choice to
// the call. The result 0 is the null character, not the digit '0', which is a real area.
char qso_area(const QsoRecord& q, std::string_view area1_prefix_list) {
    const auto& s = q.potbl;
    if (s[1] == ' ' && s[2] == ' ' && platform::is_digit(s[0])) return s[0];
    if (s[1] != ' ' && platform::is_digit(s[2])) return s[2];
    const std::string call = q.call_sign();
    if (in_area1_prefix_list(call, area1_prefix_list)) return '1';
    if (platform::is_digit(q.calls[2])) return q.calls[2];
    return 0;
}

bool count_areas(DbfTable& qso, std::string_view area1_prefix_list, AreaCounts& out, const CountProgress& p) {
    out = {};
    std::uint8_t data[QSO_DATA_LENGTH];
    QsoRecord q;
    for (std::uint32_t n = 1;; ++n) {
        if (p.stop_requested && p.stop_requested()) return false;
        // The loop has no upper bound of its own; the first read that is not OK, as past the last
        // record, ends it.
        if (dbf_read(qso, n, data) != err::OK) break;
        if (p.progress) p.progress(n);
        qso_unpack(data, q);
        if (q.time[1] & 0x80) continue;  // logged in UTC
        const char a = qso_area(q, area1_prefix_list);
        if (a == 0) continue;
        const BandIndex b = band_of_frequency(freq_text(q.freq.data(), 4));
        auto& row = out[static_cast<std::size_t>(a - '0')];
        // A frequency outside the known bands raises only the total, so counter 15 can be larger
        // than the sum of counters 0-14.
        if (b != NO_BAND) ++row[static_cast<std::size_t>(b)];
        ++row[AREA_TOTAL];
    }
    return true;
}

bool count_stations(IndexFile& calls, std::uint32_t& out, const CountProgress& p) {
    out = 0;
    // Equal keys are neighbours in the index, so comparing with the one before is enough. Starting
    // from six blanks keeps entries with a blank call out of the count.
    std::string previous(6, ' ');
    for (std::uint32_t r = ndx_first(calls); r != 0; r = ndx_next(calls)) {
        if (p.stop_requested && p.stop_requested()) return false;
        const std::string_view key = ndx_current_key(calls);
        if (key != previous) {
            ++out;
            previous.assign(key);
            if (p.station_progress) p.station_progress(key, out);
        }
    }
    return true;
}

std::string five_columns(std::uint32_t v) {
    char buf[16];
    // 123,456 gives " 123k": thousands are cut, not rounded, and stop at 9999k so that the text
    // keeps to five columns.
    if (v <= 99999) std::snprintf(buf, sizeof buf, "%5u", v);
    else std::snprintf(buf, sizeof buf, "%4uk", v / 1000 > 9999 ? 9999u : v / 1000);
    return buf;
}

void area_count_screen(DbfTable& qso, IndexFile& calls, std::string_view area1_prefix_list) {
    static const char* const labels[BAND_COUNT] = {"１．９", "３．５", "  ７  ",   " １０ ",   " １４ ",
                                                   " １８ ", " ２１ ", " ２４ ",   " ２８ ",   " ５０ ",
                                                   "１４４", "４３０", "１２００", "２４００", "５６００"};
    clear_screen();
    put_text(1, position_word(3, palette::YELLOW_REVERSE),
             " 国内エリア別交信件数  １    ２    ３    ４    ５    ６    ７    ８    ９    ０ ");
    for (int i = 0; i < BAND_COUNT; ++i) put_textf(5, position_word(5 + i, palette::CYAN), "%8sＭＨｚ", labels[i]);
    put_text(5, position_word(20, palette::MAGENTA_REVERSE), " 件 数 合 計  ");
    put_text(19, position_word(22, palette::GREEN), "計算を開始します。よろしいですか？  y/n");
    if (read_key_translated(-1) != 'Y') {
        clear_screen();
        return;
    }
    clear_row(22);
    put_textf(72, position_word(2, palette::WHITE), "/ %-6lu", static_cast<unsigned long>(qso.record_count()));

    AreaCounts counts;
    CountProgress p;
    p.stop_requested = esc_pending;
    p.progress = [](std::uint32_t n) {
        put_textf(65, position_word(2, palette::WHITE), "%6lu", static_cast<unsigned long>(n));
    };
    if (!count_areas(qso, area1_prefix_list, counts, p)) {
        clear_screen();
        return;
    }
    for (int a = 0; a < 10; ++a) {
        // Area 0 comes last, at column 75, after areas 1 to 9 at columns 21, 27 and so on to 69.
        // Counter 15 lands on row 20, beside the label of the totals.
        const int col = a == 0 ? 75 : 21 + 6 * (a - 1);
        for (int j = 0; j < 16; ++j) {
            const std::uint32_t v = counts[static_cast<std::size_t>(a)][static_cast<std::size_t>(j)];
            if (v != 0) put_text(col, position_word(5 + j, palette::WHITE), five_columns(v));
        }
    }
    put_text(2, position_word(2, palette::GREEN_BLINK), "総交信局数計算中");
    std::uint32_t stations = 0;
    p.station_progress = [](std::string_view key, std::uint32_t n) {
        put_textf(20, position_word(2, palette::WHITE), "%.6s･･･%lu", shown_bytes(key).c_str(),
                  static_cast<unsigned long>(n));
    };
    // ESC during this second count also clears the finished area table from the screen.
    if (!count_stations(calls, stations, p)) {
        clear_screen();
        return;
    }
    put_textf(2, position_word(2, palette::WHITE), "交信局数の合計は %lu局です。%20s",
              static_cast<unsigned long>(stations), "");
    put_text(20, position_word(22, palette::WHITE), "確認したらどれかキーを押して下さい\a");
    flush_and_read_key();
    clear_screen();
}

}  // namespace tarnik
