// The date and time sort of a 1,000,000-QSO log (shuffled first), compared in the same run
// with GNU sort (one thread, stable) on the exported text lines keyed by their date and time
// columns, and with one plain copy of the table and the companion file. The sort and the copy
// both end with the new file synced; GNU sort does not sync its output.
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "maint/qso_ops.h"
#include "platform/file.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

std::string log_file(const char* name) { return bench::bench_log_folder() + "/" + name; }

bool copy_file(const std::string& from, const std::string& to, bool sync) {
    int e = 0;
    platform::File in = platform::File::open(from, platform::OpenMode::ReadOnly, e);
    platform::File out = platform::File::open(to, platform::OpenMode::Create, e);
    if (!in.is_open() || !out.is_open()) return false;
    std::vector<char> buf(1 << 20);
    for (std::uint64_t at = 0;;) {
        const auto st = in.read_at(at, buf.data(), buf.size());
        if (!st.ok()) return false;
        if (st.count == 0) break;
        if (!out.write_at(at, buf.data(), st.count).ok()) return false;
        at += st.count;
    }
    return (!sync || out.sync().ok()) && out.close().ok();
}

// A shuffled copy of the bench log (SHUFFLED.DBS beside it, sharing its companion file) and
// its text export (one 200-character line per QSO), made once.
const std::string& shuffled_table() {
    static const std::string path = [] {
        const std::string p = log_file("SHUFFLED.DBS");
        copy_file(log_file("TARNIK.DBS"), p, false);
        DbfTable t;
        if (dbf_open(p, t) != err::OK) std::abort();
        const std::size_t L = t.header.record_length;
        std::vector<std::uint8_t> all(t.record_count() * L);
        dbf_read_block(t, 1, all.data(), all.size());
        std::vector<std::uint32_t> order(t.record_count());
        for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), std::mt19937(5));
        std::vector<std::uint8_t> out(all.size());
        for (std::size_t i = 0; i < order.size(); ++i) std::copy_n(all.begin() + order[i] * L, L, out.begin() + i * L);
        t.file.write_at(t.header.header_length, out.data(), out.size());
        dbf_close(t);
        return p;
    }();
    return path;
}

const std::string& exported_lines() {
    static const std::string path = [] {
        const std::string p = log_file("EXPORT.TXT");
        DbfTable t;
        CompanionFile c;
        if (dbf_open(shuffled_table(), t, DbfAccess::ReadOnly) != err::OK ||
            companion_open(log_file("TARNIK.DBR"), c, DbfAccess::ReadOnly) != err::OK)
            std::abort();
        std::FILE* f = std::fopen(p.c_str(), "wb");
        std::uint8_t d[QSO_DATA_LENGTH];
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            dbf_read(t, n, d);
            QsoRecord r;
            qso_unpack(d, r);
            CompanionEntry e;
            companion_read(c, r.ofs, e);
            std::string line = qso_text_line(r, &e);
            line.resize(QSO_TEXT_LINE_LENGTH, ' ');
            line += '\n';
            std::fwrite(line.data(), 1, line.size(), f);
        }
        std::fclose(f);
        dbf_close(t);
        companion_close(c);
        return p;
    }();
    return path;
}

void BM_SortByDateTime(benchmark::State& state) {
    const std::string work = log_file("WORK.DBS");
    for (auto _ : state) {
        state.PauseTiming();
        copy_file(shuffled_table(), work, false);
        DbfTable t;
        if (dbf_open(work, t) != err::OK) {
            state.SkipWithError("open failed");
            return;
        }
        maint::MaintFiles f;  // no index slots: the rebuild of the indexes is not measured
        f.qso = &t;
        state.ResumeTiming();
        if (maint::sort_qsos_by_date_time(f) != err::OK) state.SkipWithError("sort failed");
        state.PauseTiming();
        dbf_close(t);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_SortByDateTime)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();

// GNU sort, one thread, stable, by the date (6) and time (4) columns of the text line.
void BM_GnuSortExportedLines(benchmark::State& state) {
    const std::string cmd = "LC_ALL=C sort -s --parallel=1 -S 1G -k1.48,1.57 '" + exported_lines() + "' -o '" +
                            log_file("SORTED.TXT") + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("sort failed");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_GnuSortExportedLines)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

// One copy of the table and the companion file, synced.
void BM_CopyTableAndCompanion(benchmark::State& state) {
    for (auto _ : state) {
        if (!copy_file(shuffled_table(), log_file("COPY.DBS"), true) ||
            !copy_file(log_file("TARNIK.DBR"), log_file("COPY.DBR"), true))
            state.SkipWithError("copy failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_CopyTableAndCompanion)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
