// The engine on a 1,000,000-QSO log: building the CALLS index, call-sign prefix seeks with
// their record read, a sequential read of the whole table (and, for comparison, of the file
// itself), and registering one QSO with its companion entry and both index inserts.
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/ndx_file.h"
#include "db/qso_record.h"
#include "db/table_nav.h"
#include "platform/file.h"
#include "support/bench_log.h"
#include "support/synthetic_log.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

// Times the storage layer from index building and seeking to plain reading and appending, with a
// raw read of the same file as the measure for the table read. All benchmarks work on the files of
// the shared bench log, whose paths are formed here. The read benchmarks open the table read-only,
// while the append benchmark makes it grow and therefore writes the log anew before it returns.
// The seek benchmark can use the CALLS index left by the build benchmark but makes its own when
// none exists.
std::string log_file(const char* name) { return bench::bench_log_folder() + "/" + name; }

void BM_BuildCallsIndex(benchmark::State& state) {
    const std::string table = log_file("TARNIK.DBS");
    for (auto _ : state) {
        ErrorCode rc = build_index(table, "CALLS", log_file("TARNIK.DX0"));
        if (rc != err::OK) state.SkipWithError("build failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::BENCH_QSOS));
}
BENCHMARK(BM_BuildCallsIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 10,000 random prefixes (3 to 6 characters) of call signs in the log, each sought through
// table_seek: the index search, the record read and the record check.
void BM_PrefixSeekWithRecordRead(benchmark::State& state) {
    const std::string table = log_file("TARNIK.DBS");
    // The index is built only when its file is missing, so this benchmark also works when it is
    // run alone.
    if (!platform::vfs().exists(log_file("TARNIK.DX0")) &&
        build_index(table, "CALLS", log_file("TARNIK.DX0")) != err::OK) {
        state.SkipWithError("build failed");
        return;
    }
    DbfTable t;
    IndexSlots slots;
    if (dbf_open(table, t, DbfAccess::ReadOnly) != err::OK ||
        index_slot_open(slots, 0, log_file("TARNIK.DX0")) != err::OK) {
        state.SkipWithError("open failed");
        return;
    }
    // The fixed seed gives the same prefixes in every repetition, so their times can be compared.
    std::mt19937 rng(7);
    std::vector<std::string> prefixes;
    std::vector<std::uint8_t> rec(t.data_length());
    for (int i = 0; i < 10000; ++i) {
        // The remainder runs from 0 to the count less one, so adding 1 gives a valid record number
        // from the first to the last.
        std::uint32_t n = 1 + rng() % t.record_count();
        dbf_read(t, n, rec.data());
        std::string call(reinterpret_cast<char*>(rec.data()), 6);
        // The remainder is 0 to 3, which makes the length 3 to 6; a remainder of 1 keeps four
        // characters.
        prefixes.push_back(call.substr(0, 3 + rng() % 4));
    }
    std::size_t found = 0;
    for (auto _ : state) {
        // Slot 0 holds the CALLS index opened above. Every prefix was cut from a record in this
        // table, so each seek should succeed.
        for (const std::string& p : prefixes) found += table_seek(t, rec.data(), p, 0, slots) == err::OK;
        benchmark::DoNotOptimize(rec.data());
    }
    // The hits add up over all iterations: with three iterations, 30,000 are expected. A miss
    // would mean that the time covers failed seeks.
    if (found != prefixes.size() * state.iterations()) state.SkipWithError("a prefix was not found");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(prefixes.size()));
}
BENCHMARK(BM_PrefixSeekWithRecordRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SequentialReadOfTheTable(benchmark::State& state) {
    DbfTable t;
    if (dbf_open(log_file("TARNIK.DBS"), t, DbfAccess::ReadOnly) != err::OK) {
        state.SkipWithError("open failed");
        return;
    }
    std::vector<std::uint8_t> rec(t.data_length());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            dbf_read(t, n, rec.data());
            // Using one byte of each record, and passing the sum to DoNotOptimize, keeps the
            // compiler from dropping the work.
            sum += rec[0];
        }
        benchmark::DoNotOptimize(sum);
    }
    // Counts record bytes only, without the table header, whereas the raw read below counts the
    // whole file.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(t.record_count()) * t.header.record_length);
}
BENCHMARK(BM_SequentialReadOfTheTable)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The yardstick: the same file read in 1 MB pieces from the page cache.
void BM_RawFileRead(benchmark::State& state) {
    int e = 0;
    platform::File f = platform::File::open(log_file("TARNIK.DBS"), platform::OpenMode::ReadOnly, e);
    std::uint64_t size = 0;
    f.size(size);
    std::vector<std::uint8_t> buf(1 << 20);
    for (auto _ : state) {
        std::uint64_t sum = 0;
        // Steps by the full buffer of 1,048,576 bytes. A file of 2,500,000 bytes would take three
        // reads, the last one short, which is why the count actually read is summed.
        for (std::uint64_t off = 0; off < size; off += buf.size()) {
            auto st = f.read_at(off, buf.data(), buf.size());
            sum += st.count;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}
BENCHMARK(BM_RawFileRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// One registration: the companion entry, the record, and the CALLS and CODE index inserts.
void BM_AppendQsoWithIndexes(benchmark::State& state) {
    const std::string folder = bench::bench_log_folder();
    // Both indexes are built anew, so they match the table before entries are added to them.
    if (build_index(log_file("TARNIK.DBS"), "CALLS", log_file("TARNIK.DX0")) != err::OK ||
        build_index(log_file("TARNIK.DBS"), "CODE", log_file("TARNIK.DX1")) != err::OK) {
        state.SkipWithError("build failed");
        return;
    }
    DbfTable t;
    CompanionFile c;
    IndexSlots slots;
    if (dbf_open(log_file("TARNIK.DBS"), t) != err::OK || companion_open(log_file("TARNIK.DBR"), c) != err::OK ||
        index_slot_open(slots, 0, log_file("TARNIK.DX0")) != err::OK ||
        index_slot_open(slots, 1, log_file("TARNIK.DX1")) != err::OK) {
        state.SkipWithError("open failed");
        return;
    }
    // The QSOs are generated ahead of the loop, so their making is not timed. After 4,096 appends
    // the list starts again from its first entry, so the same keys are then inserted again under
    // new record numbers.
    std::vector<synthetic::SyntheticQso> qsos = synthetic::generate_qsos(4096, 99);
    std::size_t i = 0;
    for (auto _ : state) {
        // Works on a copy, so nothing the append changes in the record or entry reaches the list.
        // The copying is part of the measured time.
        synthetic::SyntheticQso q = qsos[i++ % qsos.size()];
        if (qso_append_contact(t, c, q.record, q.entry) != err::OK) state.SkipWithError("append failed");
        // Packed after the append, so the index keys are taken from the record as the append left
        // it.
        auto data = qso_pack(q.record);
        // The count is read after the append, when it is the number of the record just added.
        // Inserting before the append would file the key under the previous record.
        ndx_insert(slots.slot[0], data.data() + qso_ofs::CALLS, t.record_count());
        ndx_insert(slots.slot[1], data.data() + qso_ofs::CODE, t.record_count());
    }
    // Put the log back as it was for the other benchmarks.
    index_slots_close(slots);
    // The files are closed before write_log writes them again.
    companion_close(c);
    dbf_close(t);
    // The same size and seed as the bench log give back the same QSOs, without the appended ones.
    synthetic::write_log(folder, bench::BENCH_QSOS, bench::BENCH_SEED);
}
BENCHMARK(BM_AppendQsoWithIndexes)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
