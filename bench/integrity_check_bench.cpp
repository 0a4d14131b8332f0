// The integrity checker on a 1,000,000-QSO log with its companion file and its two QSO
// indexes: what start-up pays when it checks the indexes against the table after a crash.
#include "db/index_build.h"
#include "db/integrity_check.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>

using namespace tarnik;

namespace {

void BM_CheckQsoFilesAndIndexes(benchmark::State& state) {
    const std::string folder = bench::bench_log_folder();
    CheckPaths p = check_paths_of(folder + "/TARNIK");
    if (build_index(p.qso_table, "CALLS", p.index[0]) != err::OK ||
        build_index(p.qso_table, "CODE", p.index[1]) != err::OK) {
        state.SkipWithError("index build failed");
        return;
    }
    p.master.clear();
    p.settings.clear();
    for (int i = 2; i < 5; ++i) p.index[i].clear();
    for (auto _ : state) {
        const CheckReport r = check_data_folder(p);
        if (!r.clean()) state.SkipWithError("the log is not clean");
        benchmark::DoNotOptimize(r.qso_records);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_CheckQsoFilesAndIndexes)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
