// The compound search over 1,000,000 QSOs with a criterion that matches nothing (so every
// QSO is read and tested), beside the same question put to SQLite (LIKE '%...%' with an index
// on the call sign) and a plain sequential read of the table and the companion file.
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "search/search_walk.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace tarnik;

namespace {

constexpr const char* NOWHERE = "ZQXJ";  // in no name, QTH or remark

struct Log {
    DbfTable qso;
    CompanionFile companion;
    Log() {
        const std::string dir = bench::bench_log_folder();
        dbf_open(dir + "/TARNIK.DBS", qso, DbfAccess::ReadOnly);
        companion_open(dir + "/TARNIK.DBR", companion, DbfAccess::ReadOnly);
    }
};

Log& bench_log() {
    static Log l;
    return l;
}

// From the newest QSO towards older ones, as letter F walks.
void search_nothing(benchmark::State& state, EntryFieldSpan field) {
    Log& l = bench_log();
    SearchCriteria c;
    clear_criteria(c, "491231");
    c.form.set(field, NOWHERE);
    PreparedCriteria p;
    prepare_criteria(c, p);
    std::int64_t scanned = 0;
    for (auto _ : state) {
        SearchWalk walk({&l.qso, &l.companion, nullptr}, ORDER_NATURAL);
        const int end = walk.find_match(p, -1);
        if (end != err::RECORD_BELOW_1) state.SkipWithError("the walk did not reach the first QSO");
        scanned += l.qso.record_count();
    }
    state.SetItemsProcessed(scanned);
}

void BM_CompoundSearchNameMatchesNothing(benchmark::State& state) { search_nothing(state, form::NAME); }
BENCHMARK(BM_CompoundSearchNameMatchesNothing)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The QTH criterion reads every companion entry too.
void BM_CompoundSearchQthMatchesNothing(benchmark::State& state) { search_nothing(state, form::QTH); }
BENCHMARK(BM_CompoundSearchQthMatchesNothing)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Both files read from start to end in 64 KiB blocks, every byte touched.
void BM_PlainSequentialRead(benchmark::State& state) {
    Log& l = bench_log();
    std::vector<std::uint8_t> buf(64 * 1024);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        for (platform::File* f : {&l.qso.file, &l.companion.file}) {
            std::uint64_t at = 0;
            for (;;) {
                const auto st = f->read_at(at, buf.data(), buf.size());
                if (!st.ok() || st.count == 0) break;
                for (std::size_t i = 0; i < st.count; ++i) sum += buf[i];
                at += st.count;
            }
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.qso.record_count()));
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same QSOs in an SQLite table (in memory) with the texts in columns and an index on the
// call sign.
struct Sql {
    sqlite3* db = nullptr;
    Sql() {
        Log& l = bench_log();
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE qso(id INTEGER PRIMARY KEY, calls TEXT, name TEXT, qth TEXT, rmks1 TEXT, "
                     "rmks2 TEXT, rest BLOB)",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO qso VALUES(?, ?, ?, ?, ?, ?, zeroblob(29))", -1, &ins, nullptr);
        std::uint8_t data[QSO_DATA_LENGTH];
        for (std::uint32_t n = 1; n <= l.qso.record_count(); ++n) {
            dbf_read(l.qso, n, data);
            QsoRecord r;
            qso_unpack(data, r);
            CompanionEntry e;
            companion_read(l.companion, r.ofs, e);
            const auto bind = [&](int i, std::string_view t) {
                sqlite3_bind_text(ins, i, t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
            };
            sqlite3_bind_int64(ins, 1, n);
            bind(2, std::string_view(r.calls.data(), 6));
            bind(3, std::string_view(r.name.data(), 12));
            bind(4, e.get(CompanionText::QTH));
            bind(5, e.get(CompanionText::RMKS1));
            bind(6, e.get(CompanionText::RMKS2));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE INDEX qso_calls ON qso(calls)", nullptr, nullptr, nullptr);
    }
    ~Sql() { sqlite3_close(db); }
};

void sqlite_like(benchmark::State& state, const char* column) {
    static Sql sql;
    sqlite3_stmt* q = nullptr;
    const std::string text = std::string("SELECT id FROM qso WHERE ") + column + " LIKE '%" + NOWHERE + "%'";
    sqlite3_prepare_v2(sql.db, text.c_str(), -1, &q, nullptr);
    std::int64_t rows = 0;
    for (auto _ : state) {
        while (sqlite3_step(q) == SQLITE_ROW) ++rows;
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    if (rows != 0) state.SkipWithError("LIKE found rows");
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench_log().qso.record_count()));
}

void BM_SqliteLikeName(benchmark::State& state) { sqlite_like(state, "name"); }
BENCHMARK(BM_SqliteLikeName)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_SqliteLikeQth(benchmark::State& state) { sqlite_like(state, "qth"); }
BENCHMARK(BM_SqliteLikeQth)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
