// The award counts over a 1,000,000-QSO log: the worked/confirmed pass from record 1 (marks
// of every code and its city or county raised in the master file) and the area counts with
// the station total, against SQLite computing the same counts with GROUP BY over the same
// data (indexed, in memory, the band and area columns worked out before it is timed).
#include "awards/area_count.h"
#include "awards/wkd_cfm_marks.h"
#include "db/band_marks.h"
#include "db/index_build.h"
#include "db/master_lookup.h"
#include "db/master_record.h"
#include "db/qso_record.h"
#include "platform/file.h"
#include "support/bench_log.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace tarnik;

namespace {

// Measures the award marks pass and the area and station counts on the bench log, each paired with
// SQLite queries over the same records. One Log object, built on first use, reads every QSO,
// derives a master file from the codes found, builds the indexes and loads an in-memory database
// from the same list. The four benchmarks share it, so only the marks, which the pass changes,
// have to be put back before each round. The "marks" and "stations" counters let a reader check
// that both sides reached the same result.
const std::string AREA1_LIST = [] {
    std::string s = "7K 7L 7M 7N 8J1";
    // The 15 characters of the list are filled up with blanks to a fixed width of 128.
    s.resize(128, ' ');
    return s;
}();

// Cuts a code down to the one it belongs to and pads it to six characters again: for kind 6
// "abcdef" would become "abcd" and two blanks, for kind 7 "abcde" and one. Every other kind gives
// an empty string, which callers read as having no parent.
std::string parent_of(const std::string& code) {
    const int k = code_kind(code.data());
    if (k == 6) return code.substr(0, 4) + "  ";
    if (k == 7) return code.substr(0, 5) + " ";
    return {};
}

// Owns the open tables, indexes and database for the whole run. The constructor's order matters:
// the log is read before the master file can be made, and the master file is finished before it is
// indexed and copied to memory.
struct Log {
    std::string folder = bench::bench_log_folder();
    std::vector<QsoRecord> qsos;
    std::vector<std::uint8_t> master_bytes;  // the master file with no marks, to start over
    DbfTable qso, master;
    IndexFile calls, master_code;
    sqlite3* db = nullptr;

    Log() {
        dbf_open(folder + "/TARNIK.DBS", qso, DbfAccess::ReadOnly);
        std::vector<std::uint8_t> rec(qso.data_length());
        std::set<std::string> codes;
        // Record numbers start at 1, so the last record is record_count() itself.
        for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
            dbf_read(qso, n, rec.data());
            QsoRecord q;
            qso_unpack(rec.data(), q);
            // load_sqlite fills its table from this list, which keeps the two sides on identical
            // data.
            qsos.push_back(q);
            const std::string c(q.code.data(), 6);
            // Codes starting with two blanks get no master record; MARKS_SQL leaves out the same
            // QSOs with its substr test.
            if (c.substr(0, 2) == "  ") continue;
            codes.insert(c);
            // The parent is added even when no QSO carries it directly, because a QSO also counts
            // for its parent. The set drops repeats and keeps the codes sorted.
            if (const std::string p = parent_of(c); !p.empty()) codes.insert(p);
        }
        // A master file of every code the log has, and their cities and counties.
        const std::string mst = folder + "/AWARDS.MST";
        dbf_create(mst, DBF_VERSION_DBASE3, master_fields());
        dbf_open(mst, master);
        for (const std::string& c : codes) {
            MasterRecord m = MasterRecord::blank();
            std::memcpy(m.code.data(), c.data(), 6);
            const int k = code_kind(c.data());
            // Kind 0 is stored as '3'; another kind is stored as its own digit, so kind 6 gives
            // '6'.
            m.flg = static_cast<char>(k == 0 ? '3' : '0' + k);
            m.marks = marks_reset_value(m.code.data());
            dbf_append(master, master_pack(m).data());
        }
        dbf_close(master);
        build_index(mst, "CODE", folder + "/AWARDS.DX2");
        build_index(folder + "/TARNIK.DBS", "CALLS", folder + "/TARNIK.DX0");
        // This copy has to be taken before the first pass raises any marks, since reset_marks
        // restores the file from it.
        platform::read_whole_file(mst, master_bytes);
        dbf_open(mst, master);
        ndx_open(folder + "/AWARDS.DX2", master_code);
        ndx_open(folder + "/TARNIK.DX0", calls);
        load_sqlite(codes);
    }
    ~Log() {
        sqlite3_close(db);
        ndx_close(calls);
        ndx_close(master_code);
        dbf_close(master);
        dbf_close(qso);
    }

    // Puts back the master file as it was built. The table is closed around the rewrite and opened
    // again, so it does not go on working with the old contents. The index can stay open: the
    // restored bytes are the ones it was built from, so its record numbers still fit.
    void reset_marks() {
        dbf_close(master);
        platform::write_whole_file_atomic(folder + "/AWARDS.MST", master_bytes.data(), master_bytes.size());
        dbf_open(folder + "/AWARDS.MST", master);
    }

    void load_sqlite(const std::set<std::string>& codes) {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "CREATE TABLE qso(id INTEGER PRIMARY KEY, calls TEXT, code TEXT, parent TEXT, band INTEGER,"
                     " cfm INTEGER, route TEXT, utc INTEGER, area INTEGER);"
                     "CREATE TABLE master(code TEXT PRIMARY KEY);",
                     nullptr, nullptr, nullptr);
        // One transaction spans all inserts up to the COMMIT in the last statement, which avoids a
        // commit for every row.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO qso VALUES(?,?,?,?,?,?,?,?,?)", -1, &ins, nullptr);
        for (std::size_t i = 0; i < qsos.size(); ++i) {
            const QsoRecord& q = qsos[i];
            const std::string code(q.code.data(), 6), parent = parent_of(code);
            const char area = qso_area(q, AREA1_LIST);
            // The id equals the record number in the log: list position 0 becomes id 1.
            sqlite3_bind_int64(ins, 1, static_cast<sqlite3_int64>(i + 1));
            sqlite3_bind_text(ins, 2, q.calls.data(), 6, SQLITE_TRANSIENT);
            // SQLITE_TRANSIENT makes SQLite take its own copy. The strings end with this round of
            // the loop, while a reset statement keeps its bindings.
            sqlite3_bind_text(ins, 3, code.data(), 6, SQLITE_TRANSIENT);
            // A null parent keeps the row out of the second half of the union in MARKS_SQL.
            if (parent.empty()) sqlite3_bind_null(ins, 4);
            else sqlite3_bind_text(ins, 4, parent.data(), 6, SQLITE_TRANSIENT);
            sqlite3_bind_int(ins, 5, band_of_frequency(freq_text(q.freq.data(), 7)));
            // Confirmed is 1 and merely worked is 0, so MAX(cfm) over a group gives the higher
            // level.
            sqlite3_bind_int(ins, 6, q.qsl[2] != ' ');
            sqlite3_bind_text(ins, 7, &q.qsl[0], 1, SQLITE_TRANSIENT);
            // The top bit of the second time byte becomes the utc column; the area query takes
            // only rows where it is 0.
            sqlite3_bind_int(ins, 8, (q.time[1] & 0x80) != 0);
            // An area of 0 means none was found and is stored as null. Otherwise the digit
            // character becomes a number, '7' giving 7.
            if (area == 0) sqlite3_bind_null(ins, 9);
            else sqlite3_bind_int(ins, 9, area - '0');
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_prepare_v2(db, "INSERT INTO master VALUES(?)", -1, &ins, nullptr);
        for (const std::string& c : codes) {
            sqlite3_bind_text(ins, 1, c.data(), 6, SQLITE_TRANSIENT);
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        // The indexes are made after the rows are in, which is cheaper than keeping them up to
        // date at every insert.
        sqlite3_exec(db,
                     "CREATE INDEX qso_code ON qso(code, band, cfm); CREATE INDEX qso_parent ON qso(parent, band, cfm);"
                     "CREATE INDEX qso_area ON qso(utc, area, band); CREATE INDEX qso_calls ON qso(calls); COMMIT",
                     nullptr, nullptr, nullptr);
    }
};

// Built at the first call and kept until the program ends. Each benchmark calls it before its
// timed loop, so the long set-up is not measured.
Log& bench_log() {
    static Log l;
    return l;
}

// Steps through the whole result, so that SQLite has to produce every row, and returns only how
// many there were.
std::int64_t sqlite_rows(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    std::int64_t rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) ++rows;
    sqlite3_finalize(st);
    return rows;
}

// The marks the pass gives: one row per code and band with its level.
const char* const MARKS_SQL =
    "SELECT c, band, MAX(cfm) FROM ("
    "  SELECT code AS c, band, cfm FROM qso WHERE band < 15 AND route <> 'P' AND substr(code, 1, 2) <> '  '"
    "  UNION ALL"
    "  SELECT parent, band, cfm FROM qso WHERE parent IS NOT NULL AND band < 15 AND route <> 'P'"
    ") WHERE c IN (SELECT code FROM master) GROUP BY c, band";

void BM_MarksPassFromRecord1(benchmark::State& state) {
    Log& l = bench_log();
    std::uint64_t marks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Without this, later rounds would find the marks already raised and have less to write.
        l.reset_marks();
        state.ResumeTiming();
        MarksFiles m{l.master, l.master_code};
        benchmark::DoNotOptimize(check_log_for_marks(m, l.qso, 1));
    }
    // The marks set, to compare with the rows of the SQL count.
    std::vector<std::uint8_t> rec(l.master.data_length());
    for (std::uint32_t n = 1; n <= l.master.record_count(); ++n) {
        dbf_read(l.master, n, rec.data());
        MasterRecord r;
        master_unpack(rec.data(), r);
        // A worked and a confirmed mark each count once, just as the SQL gives one row per code
        // and band whatever its level.
        for (char c : decode_band_marks(r.marks)) marks += c == 'W' || c == 'C';
    }
    state.counters["marks"] = static_cast<double>(marks);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.qsos.size()));
}
BENCHMARK(BM_MarksPassFromRecord1)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteMarksGroupBy(benchmark::State& state) {
    Log& l = bench_log();
    std::int64_t rows = 0;
    // Assigned, not added up, so the counter shows the rows of one query and not of all three
    // rounds.
    for (auto _ : state) rows = sqlite_rows(l.db, MARKS_SQL);
    state.counters["marks"] = static_cast<double>(rows);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.qsos.size()));
}
BENCHMARK(BM_SqliteMarksGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AreaCountsAndStations(benchmark::State& state) {
    Log& l = bench_log();
    std::uint32_t stations = 0;
    for (auto _ : state) {
        // A new object in each round, so every count begins afresh.
        AreaCounts counts;
        count_areas(l.qso, AREA1_LIST, counts);
        count_stations(l.calls, stations);
        benchmark::DoNotOptimize(counts);
    }
    state.counters["stations"] = stations;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.qsos.size()));
}
BENCHMARK(BM_AreaCountsAndStations)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteAreaGroupBy(benchmark::State& state) {
    Log& l = bench_log();
    std::int64_t stations = 0;
    for (auto _ : state) {
        // The row count is not needed here; reading all the groups is the work being timed.
        sqlite_rows(l.db,
                    "SELECT area, band, COUNT(*) FROM qso WHERE utc = 0 AND area IS NOT NULL GROUP BY area, band");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(l.db, "SELECT COUNT(DISTINCT calls) FROM qso", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) stations = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    state.counters["stations"] = static_cast<double>(stations);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(l.qsos.size()));
}
BENCHMARK(BM_SqliteAreaGroupBy)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
