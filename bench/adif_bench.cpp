// ADIF export and import of a 1,000,000-QSO log, beside the system's own text export (-t) and
// text import (-s) of the same log in the same run.
#include "db/convert.h"
#include "db/index_build.h"
#include "db/qso_record.h"
#include "exchange/adif_log.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tarnik;

namespace {

// Every benchmark reads the one log in this folder and writes its output beside it or in a
// subfolder, so the ADIF and text figures come from the same QSOs.
const std::string& folder() { return bench::bench_log_folder(); }

// Drops progress and messages, so the text conversions are timed without terminal output, and
// never asks them to stop early.
struct QuietConsole : ConvertConsole {
    bool stop_requested() override { return false; }
    void progress(std::string_view) override {}
    void message(std::string_view) override {}
};

// A new empty log with its two QSO indexes, for an import.
bool fresh_log(const std::string& dir) {
    // The shell's && makes the status nonzero if either the delete or the mkdir fails, so an
    // import cannot start on a previous pass's table.
    if (std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()) != 0) return false;
    // The table has to exist before the indexes, because both are built from it.
    if (convert_create_table(dir + "/TARNIK.DBS").end != ConvertEnd::Done) return false;
    return build_index(dir + "/TARNIK.DBS", "CALLS", dir + "/TARNIK.DX0") == err::OK &&
           build_index(dir + "/TARNIK.DBS", "CODE", dir + "/TARNIK.DX1") == err::OK;
}

void BM_AdiExport(benchmark::State& state) {
    for (auto _ : state) {
        // On the first pass there is no file and the failed remove is ignored. The delete sits
        // inside the timed loop, so its cost counts, as it does in the text export.
        std::remove((folder() + "/out.adi").c_str());  // an export never replaces a file unasked
        adif::ExportSummary s;
        std::string error;
        if (!adif::export_log(adif::log_paths(folder()), folder() + "/out.adi", 0, 0, s, error))
            state.SkipWithError(error.c_str());
    }
    // Turns the time into QSOs per second: one iteration over 1,000,000 QSOs in 2 s shows as
    // 500,000 items/s.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
// One iteration per repetition means the function runs afresh three times, and only aggregates
// such as the mean and median are printed.
BENCHMARK(BM_AdiExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_TextExport(benchmark::State& state) {
    QuietConsole console;
    for (auto _ : state) {
        std::remove((folder() + "/out.txt").c_str());
        if (convert_table_to_text(folder() + "/TARNIK.DBS", folder() + "/out.txt", false, "", console).end !=
            ConvertEnd::Done)
            state.SkipWithError("-t failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_AdiImport(benchmark::State& state) {
    {
        // Prepares the input before the loop, where the timer is not yet running.
        adif::ExportSummary s;
        std::string error;
        adif::export_log(adif::log_paths(folder()), folder() + "/in.adi", 0, 0, s, error);
    }
    for (auto _ : state) {
        // Deleting the old folder and creating the table and indexes stay out of the import's
        // time.
        state.PauseTiming();
        const bool ok = fresh_log(folder() + "/adi");
        state.ResumeTiming();
        if (!ok) state.SkipWithError("no fresh log");
        adif::ImportSummary s;
        std::string error;
        if (!adif::import_log(folder() + "/in.adi", adif::log_paths(folder() + "/adi"), s, error))
            state.SkipWithError(error.c_str());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_AdiImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_TextImport(benchmark::State& state) {
    std::remove((folder() + "/in.txt").c_str());
    QuietConsole console;
    convert_table_to_text(folder() + "/TARNIK.DBS", folder() + "/in.txt", false, "", console);
    for (auto _ : state) {
        state.PauseTiming();
        // A subfolder apart from the ADIF import's, so neither benchmark wipes the other's result.
        const bool ok = fresh_log(folder() + "/txt");
        state.ResumeTiming();
        if (!ok) state.SkipWithError("no fresh log");
        if (convert_text_to_table(folder() + "/in.txt", folder() + "/txt/TARNIK.DBS", false, console).end !=
            ConvertEnd::Done)
            state.SkipWithError("-s failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_TextImport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
