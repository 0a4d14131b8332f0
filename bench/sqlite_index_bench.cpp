// The yardstick of a general-purpose SQL database on the same 1,000,000 call signs: CREATE
// INDEX on the call column, and an indexed prefix look-up that reads the row found.
#include "db/dbf_table.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

// Loads the call signs of the bench log into an in-memory SQLite table that both benchmarks query
// through db(). The constructor first reads the calls into a vector, then inserts them in one
// transaction with row ids equal to the record numbers. The vector stays in use afterwards: the
// look-ups draw their prefixes from it. The index benchmark must run before the look-up one, which
// leaves qso_calls in place, and a plain CREATE INDEX fails on an existing name.
struct Db {
    sqlite3* db = nullptr;
    std::vector<std::string> calls;
    Db() {
        DbfTable t;
        dbf_open(bench::bench_log_folder() + "/TARNIK.DBS", t, DbfAccess::ReadOnly);
        std::vector<std::uint8_t> rec(t.data_length());
        for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
            dbf_read(t, n, rec.data());
            calls.emplace_back(reinterpret_cast<char*>(rec.data()), 6);
        }
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db, "CREATE TABLE qso(id INTEGER PRIMARY KEY, calls TEXT, rest BLOB)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO qso(id, calls, rest) VALUES(?, ?, zeroblob(51))", -1, &ins, nullptr);
        for (std::size_t i = 0; i < calls.size(); ++i) {
            sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i + 1));
            // SQLITE_STATIC makes SQLite use the bytes where they lie, so calls must not change
            // while rows are inserted.
            sqlite3_bind_text(ins, 2, calls[i].data(), 6, SQLITE_STATIC);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close(db); }
};

Db& db() {
    static Db d;
    return d;
}

void BM_SqliteCreateIndex(benchmark::State& state) {
    sqlite3* h = db().db;
    for (auto _ : state) {
        sqlite3_exec(h, "CREATE INDEX qso_calls ON qso(calls)", nullptr, nullptr, nullptr);
        // The drop is not timed, but without it the next CREATE INDEX would fail.
        state.PauseTiming();
        sqlite3_exec(h, "DROP INDEX qso_calls", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(db().calls.size()));
}
BENCHMARK(BM_SqliteCreateIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The first row (in call order) whose call begins with the prefix, read whole.
void BM_SqliteIndexedPrefixLookup(benchmark::State& state) {
    sqlite3* h = db().db;
    sqlite3_exec(h, "CREATE INDEX IF NOT EXISTS qso_calls ON qso(calls)", nullptr, nullptr, nullptr);
    sqlite3_stmt* q = nullptr;
    // A prefix becomes a half-open range, and the index, which keeps equal calls in id order,
    // yields the first match without a sort.
    sqlite3_prepare_v2(h, "SELECT id, calls, rest FROM qso WHERE calls >= ?1 AND calls < ?2 ORDER BY calls, id LIMIT 1",
                       -1, &q, nullptr);
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, std::string>> ranges;
    for (int i = 0; i < 10000; ++i) {
        // Prefixes have 3 to 6 characters and come from stored calls, so each has at least one
        // match.
        std::string p = db().calls[rng() % db().calls.size()].substr(0, 3 + rng() % 4);
        std::string hi = p;
        // Raising the last byte gives the exclusive upper bound: for the prefix ABC the range runs
        // from ABC up to, but not including, ABD.
        hi.back() = static_cast<char>(hi.back() + 1);
        ranges.emplace_back(p, hi);
    }
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& [lo, hi] : ranges) {
            sqlite3_bind_text(q, 1, lo.data(), static_cast<int>(lo.size()), SQLITE_STATIC);
            sqlite3_bind_text(q, 2, hi.data(), static_cast<int>(hi.size()), SQLITE_STATIC);
            if (sqlite3_step(q) == SQLITE_ROW) {
                ++found;
                // The index holds only the call and the id, so asking for rest makes SQLite fetch
                // the table row too.
                benchmark::DoNotOptimize(sqlite3_column_blob(q, 2));
            }
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(q);
        }
    }
    sqlite3_finalize(q);
    if (found != ranges.size() * state.iterations()) state.SkipWithError("a prefix was not found");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ranges.size()));
}
BENCHMARK(BM_SqliteIndexedPrefixLookup)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
