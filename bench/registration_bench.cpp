// Registering one QSO from the entry form into a 1,000,000-QSO log: the companion entry, the
// record, the "CALLS" and "CODE" index inserts, and the commit of "at every update" (one entry
// of the registration journal synced, the files and index headers written after it, a
// checkpoint every 256 QSOs); and the same without the commit (" 終 了 時 ").
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/log_files.h"
#include "db/index_build.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "entry/entry_form.h"
#include "entry/entry_screen.h"
#include "entry/entry_state.h"
#include "entry/registration.h"
#include "settings/settings_file.h"
#include "support/bench_log.h"
#include "support/synthetic_log.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace tarnik;

namespace {

std::string log_file(const char* name) { return bench::bench_log_folder() + "/" + name; }

// Forms of realistic QSOs (the synthetic log's own kind of data).
std::vector<EntryForm> entry_forms(std::size_t n) {
    std::vector<EntryForm> forms;
    for (const synthetic::SyntheticQso& q : synthetic::generate_qsos(n, 99)) {
        EntryForm f;
        form_from_record(f, q.record, q.entry);
        forms.push_back(f);
    }
    return forms;
}

void register_into_big_log(benchmark::State& state, bool write_at_exit) {
    const std::string folder = bench::bench_log_folder();
    if (build_index(log_file("TARNIK.DBS"), "CALLS", log_file("TARNIK.DX0")) != err::OK ||
        build_index(log_file("TARNIK.DBS"), "CODE", log_file("TARNIK.DX1")) != err::OK) {
        state.SkipWithError("build failed");
        return;
    }
    IndexSlots slots;
    LogFiles files;
    files.index_set = &slots;
    DbfTable& t = files.qso;
    CompanionFile& c = files.companion;
    IndexFile& calls = slots.slot[SLOT_QSO_CALLS];
    IndexFile& code = slots.slot[SLOT_QSO_CODE];
    if (dbf_open(log_file("TARNIK.DBS"), t) != err::OK || companion_open(log_file("TARNIK.DBR"), c) != err::OK ||
        ndx_open(log_file("TARNIK.DX0"), calls) != err::OK || ndx_open(log_file("TARNIK.DX1"), code) != err::OK) {
        state.SkipWithError("open failed");
        return;
    }
    RunContext run;
    run.files = &files;
    field_byte(run.settings.main, settings_field::QSO_WRITE_TIMING) = write_at_exit ? '*' : ' ';

    const std::vector<EntryForm> forms = entry_forms(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        entry_state().form = forms[i++ % forms.size()];
        benchmark::DoNotOptimize(register_qso(run));
    }
    ndx_close(calls);
    ndx_close(code);
    companion_close(c);
    dbf_close(t);
    // The log as it was for the next benchmark.
    synthetic::write_log(folder, bench::BENCH_QSOS, bench::BENCH_SEED);
}

void BM_RegisterQsoCommitEveryUpdate(benchmark::State& state) { register_into_big_log(state, false); }
BENCHMARK(BM_RegisterQsoCommitEveryUpdate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_RegisterQsoCommitAtExit(benchmark::State& state) { register_into_big_log(state, true); }
BENCHMARK(BM_RegisterQsoCommitAtExit)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
