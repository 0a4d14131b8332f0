// The E reference set at the size of a country's call book (400,000 stations): its first load
// (keys read from every record, key cache written), a load from the key cache, and 100,000
// random look-ups, half of them misses. The yardsticks in the same run: reading the key cache
// file once, and SQLite 3 with the call sign as primary key (the import of the same list, and
// the same look-ups).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/file.h"
#include "platform/headless_terminal.h"
#include "refdata/reference_data.h"
#include "support/reference_lists.h"

using namespace tarnik;

namespace {

constexpr std::uint64_t STATIONS = 400000;
constexpr std::size_t LOOKUPS = 100000;

struct Fixture {
    std::string dir, source, cache, sqlite_path;
    std::vector<std::string> probes;  // hits and misses, shuffled
    platform::HeadlessTerminal terminal;
    Console console{terminal};
    ReferenceData refs;

    Fixture() {
        char tmpl[] = "/tmp/tarnik-refbench-XXXXXX";
        dir = ::mkdtemp(tmpl);
        source = dir + "/CALLBOOK.DAT";
        cache = dir + "/CALLBOOK.IDX";
        sqlite_path = dir + "/callbook.sqlite";
        reflists::write_bytes(source, reflists::plain_e_file(STATIONS));
        std::mt19937_64 rng(20240601);
        for (std::size_t i = 0; i < LOOKUPS; ++i) {
            const std::uint64_t n = rng() % STATIONS;
            // A miss lies between two stations (keys are 7 apart).
            probes.push_back(i % 2 ? reflists::call_for(n) : reflists::call_for(n, 7, 400000003));
        }
    }
    ~Fixture() {
        reference_reset(refs);
        for (const std::string& f : {source, cache, sqlite_path}) std::remove(f.c_str());
        for (const char* name : {"/CLUB.TXT", "/CLUB.IDB", "/CLUB.ID0", "/CLUB.ID1"}) std::remove((dir + name).c_str());
        std::remove(dir.c_str());
    }
};

Fixture& fx() {
    static Fixture f;
    return f;
}

void BM_KeySetFirstLoad(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) {
        state.PauseTiming();
        reference_reset(f.refs);
        std::remove(f.cache.c_str());
        state.ResumeTiming();
        if (reference_load(f.refs, REFERENCE_SLOT_E, f.source) != err::OK) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(STATIONS));
}
BENCHMARK(BM_KeySetFirstLoad)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_KeySetCachedLoad(benchmark::State& state) {
    Fixture& f = fx();
    reference_reset(f.refs);
    reference_load(f.refs, REFERENCE_SLOT_E, f.source);  // the cache is there and up to date
    for (auto _ : state) {
        state.PauseTiming();
        reference_release(f.refs, false);
        state.ResumeTiming();
        if (reference_load(f.refs, REFERENCE_SLOT_E) != err::OK) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(STATIONS));
}
BENCHMARK(BM_KeySetCachedLoad)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// The yardstick of the cached load: the key cache file (the same bytes the load reads, from the
// page cache) read once, whole. With range 1 into a buffer allocated afresh each time, as the
// load allocates its pages; with range 0 into the same buffer again.
void BM_ReadKeyCacheOnce(benchmark::State& state) {
    Fixture& f = fx();
    if (!platform::vfs().exists(f.cache)) {
        reference_reset(f.refs);
        reference_load(f.refs, REFERENCE_SLOT_E, f.source);
    }
    const bool fresh = state.range(0) != 0;
    std::vector<std::uint8_t> bytes;
    std::size_t read = 0;
    for (auto _ : state) {
        if (fresh) std::vector<std::uint8_t>().swap(bytes);
        platform::read_whole_file(f.cache, bytes);
        benchmark::DoNotOptimize(bytes.data());
        read = bytes.size();
    }
    state.counters["bytes"] = static_cast<double>(read);
}
BENCHMARK(BM_ReadKeyCacheOnce)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void BM_KeySetLookups(benchmark::State& state) {
    Fixture& f = fx();
    if (!f.refs.sets[REFERENCE_SLOT_E].loaded()) {
        reference_reset(f.refs);
        reference_load(f.refs, REFERENCE_SLOT_E, f.source);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        ReferenceHit h;
        for (const std::string& p : f.probes) found += reference_lookup(f.refs, REFERENCE_SLOT_E, p, h);
    }
    if (found != state.iterations() * LOOKUPS / 2) state.SkipWithError("wrong number of hits");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(LOOKUPS));
}
BENCHMARK(BM_KeySetLookups)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

// ---- Set V: a club list of 500 stations, converted, then reused at the next start -----------

void BM_TextSetConvert(benchmark::State& state) {
    Fixture& f = fx();
    const std::string src = f.dir + "/CLUB.TXT";
    reflists::write_bytes(src, reflists::text_source(static_cast<std::uint64_t>(state.range(0))));
    for (auto _ : state) {
        state.PauseTiming();
        reference_release(f.refs, false);
        std::remove((f.dir + "/CLUB.IDB").c_str());
        state.ResumeTiming();
        if (reference_load(f.refs, REFERENCE_SLOT_V, src) != err::OK) state.SkipWithError("load failed");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TextSetConvert)->Arg(500)->Arg(32000)->Unit(benchmark::kMillisecond);

void BM_TextSetReuse(benchmark::State& state) {
    Fixture& f = fx();
    const std::string src = f.dir + "/CLUB.TXT";
    reflists::write_bytes(src, reflists::text_source(static_cast<std::uint64_t>(state.range(0))));
    reference_load(f.refs, REFERENCE_SLOT_V, src);
    for (auto _ : state) {
        state.PauseTiming();
        reference_release(f.refs, false);
        state.ResumeTiming();
        if (reference_load(f.refs, REFERENCE_SLOT_V, src) != err::OK) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_TextSetReuse)->Arg(500)->Arg(32000)->Unit(benchmark::kMillisecond);

// ---- SQLite 3 on the same list --------------------------------------------------------------

sqlite3* open_sqlite(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
    return db;
}

// Reads the list's records and inserts them into a table keyed by call sign.
void import_list(sqlite3* db, const std::string& source) {
    std::vector<std::uint8_t> bytes;
    platform::read_whole_file(source, bytes);
    sqlite3_exec(db,
                 "DROP TABLE IF EXISTS station;"
                 "CREATE TABLE station(call TEXT PRIMARY KEY, name TEXT, code TEXT) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO station VALUES(?, ?, ?)", -1, &ins, nullptr);
    for (std::size_t at = 26; at + 26 <= bytes.size(); at += 26) {
        const char* r = reinterpret_cast<const char*>(bytes.data() + at);
        sqlite3_bind_text(ins, 1, r, 6, SQLITE_STATIC);
        sqlite3_bind_text(ins, 2, r + 6, 12, SQLITE_STATIC);
        sqlite3_bind_text(ins, 3, r + 18, 6, SQLITE_STATIC);
        sqlite3_step(ins);
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_SqliteImport(benchmark::State& state) {
    Fixture& f = fx();
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(f.sqlite_path.c_str());
        sqlite3* db = open_sqlite(f.sqlite_path);
        state.ResumeTiming();
        import_list(db, f.source);
        sqlite3_close(db);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(STATIONS));
}
BENCHMARK(BM_SqliteImport)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_SqliteLookups(benchmark::State& state) {
    Fixture& f = fx();
    sqlite3* db = open_sqlite(f.sqlite_path);
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM station", -1, &count, nullptr);
    const bool imported = count && sqlite3_step(count) == SQLITE_ROW && sqlite3_column_int64(count, 0) == STATIONS;
    sqlite3_finalize(count);
    if (!imported) import_list(db, f.source);
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db, "SELECT call, name, code FROM station WHERE call = ?", -1, &q, nullptr);
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& p : f.probes) {
            sqlite3_bind_text(q, 1, p.data(), 6, SQLITE_STATIC);
            if (sqlite3_step(q) == SQLITE_ROW) {
                benchmark::DoNotOptimize(sqlite3_column_text(q, 1));
                ++found;
            }
            sqlite3_reset(q);
        }
    }
    sqlite3_finalize(q);
    sqlite3_close(db);
    if (found != state.iterations() * LOOKUPS / 2) state.SkipWithError("wrong number of hits");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(LOOKUPS));
}
BENCHMARK(BM_SqliteLookups)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
