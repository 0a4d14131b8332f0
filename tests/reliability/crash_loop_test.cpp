// The crash loop: a child process registers QSOs one after the other (committing each, as the
// entry screen does), imports a text file or takes WSJT-X's reports from a loopback port, and
// is killed with SIGKILL at a random moment, over and over on the same data folder. After every kill the program starts up on the folder
// (answering "y" to its repairs) and ends again; then the checker finds nothing, the engine
// opens every file without complaint, and the log is the planned sequence of QSOs up to its
// count, holding every QSO whose commit the child had reported.
#include "harness_support.h"

#include "db/convert.h"
#include "db/extension_table.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "db/index_build.h"
#include "entry/registration.h"
#include "exchange/adif_confirm.h"
#include "exchange/adif_log.h"
#include "exchange/qso_adif.h"
#include "exchange/wsjtx_feed.h"
#include "maint/backup_ops.h"
#include "maint/qso_ops.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"
#include "support/wsjtx_datagrams.h"
#include "platform/udp_listener.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <algorithm>
#include <random>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnik::harness {
namespace {

// Every fourth round imports, so 65 of the 260 do and the other 195 register QSOs one by one.
constexpr int ROUNDS = 260;
constexpr std::uint32_t IMPORT_LINES = 100;
// The ADIF check further down also starts from this number: records from 31 on are the imported
// ones.
constexpr std::size_t FIRST_QSOS = 30;

// Gives a planned QSO the form that read_content gives one from the log, so that the two can be
// compared with ==. The ofs field is cleared so that it cannot make equal QSOs differ; the
// companion texts are compared by their content instead.
LoggedQso logged(const QsoRecord& rec, const CompanionEntry& e) {
    QsoRecord r = rec;
    r.ofs = 0;
    const auto data = qso_pack(r);
    LoggedQso q;
    // The blank stands for the byte in front of a record's data. Offsets into data are therefore
    // one higher than those of qso_ofs.
    q.data = " " + std::string(reinterpret_cast<const char*>(data.data()), data.size());
    for (CompanionText w : {CompanionText::QTH, CompanionText::RMKS1, CompanionText::RMKS2}) {
        q.texts += e.get(w);
        // The separator keeps the borders of the texts: "AB" followed by nothing must not equal
        // "A" followed by "B".
        q.texts += '\x01';
    }
    return q;
}

// Reports a committed record count to the parent.
void tell(int fd, std::uint32_t n) { [[maybe_unused]] auto w = ::write(fd, &n, sizeof n); }

// The child's side of a registration round. Record n must become pool[n - 1], so the pool has to
// begin with as many entries as the log has records. A number is told only after the store has
// returned: a kill between the two makes the parent expect one QSO less, not one too many.
[[noreturn]] void register_until_killed(const CheckPaths& p, const std::vector<synthetic::SyntheticQso>& pool, int fd) {
    // The child is a copy of the test process, so it leaves through _exit on every path and no
    // exception reaches the test framework's copy. Any code but 0 fails the round in the parent.
    try {
        Session s;
        s.open(p);
        for (int i = 0; i < 5000; ++i) {
            const std::uint32_t n = s.qso.record_count() + 1;
            auto q = pool[n - 1];
            if (store_new_qso(s.entry_files(), q.record, q.entry, true) != n) ::_exit(2);
            tell(fd, n);
        }
    } catch (...) {
        ::_exit(3);
    }
    ::_exit(0);
}

// The import tells its count once, when the whole text is in. A killed import has thus promised
// nothing, and any prefix of its lines is accepted.
[[noreturn]] void import_until_killed(const CheckPaths& p, const std::string& text, std::uint32_t total, int fd) {
    ConvertConsole console;
    const ConvertOutcome o = convert_text_to_table(text, p.qso_table, false, console);
    if (o.end != ConvertEnd::Done) ::_exit(4);
    tell(fd, total);
    ::_exit(0);
}

// Each round plans the QSOs that may follow, lets a child work until it is killed, repairs the
// folder and compares the log with the plan. The plan is then cut back to what the log holds, and
// the next round goes on from there.
TEST(CrashLoop, NoCommittedQsoIsLostWhateverMomentTheProcessIsKilled) {
    TempDir dir;
    make_log(dir.path(), FIRST_QSOS, 20, 11);
    const CheckPaths p = log_paths(dir.path());
    // The planned log: position n - 1 holds what record n must be.
    const auto pool = synthetic::generate_qsos(20000, 12);
    std::vector<LoggedQso> planned = read_content(p).qsos;
    // These entries only keep positions in step with record numbers. The child reads from the
    // position after the last record on, so the content of the first 30 is not used.
    std::vector<synthetic::SyntheticQso> source(pool.begin(), pool.begin() + FIRST_QSOS);

    std::mt19937 rng(2024);
    int kills = 0, imports = 0;
    std::uint32_t committed = FIRST_QSOS;
    for (int round = 0; round < ROUNDS; ++round) {
        const std::uint32_t count = static_cast<std::uint32_t>(planned.size());
        const bool import = round % 4 == 3;
        // What this round may add, record by record.
        std::vector<synthetic::SyntheticQso> next;
        const std::string text = dir.file("IMPORT.TXT");
        if (import) {
            TextFile f;
            ASSERT_EQ(text_open(f, text, "w"), 0);
            for (std::uint32_t i = 0; i < IMPORT_LINES; ++i) {
                const auto& q = pool[count + i];
                const std::string line = qso_text_line(q.record, &q.entry);
                text_write_string(line.c_str(), f);
                text_write_char(f, '\n');
                // The expected QSO is the one read back from its line, not the generated one, so
                // that whatever the text form does not carry cannot count as a loss.
                const TextLineQso back = qso_from_text_line(line);
                next.push_back({back.record, back.entry});
            }
            ASSERT_EQ(text_close(f), 0);
        } else {
            // The plan has to reach further than the child gets before the kill, because the child
            // takes its QSOs from it.
            next.assign(pool.begin() + count, pool.begin() + count + 400);
        }
        std::vector<synthetic::SyntheticQso> all(source);
        all.insert(all.end(), next.begin(), next.end());
        for (const auto& q : next) planned.push_back(logged(q.record, q.entry));

        // What the child wrote into the pipe can still be read after the kill. The parent closes
        // its own write end after the fork; otherwise the reading loop would wait for more and not
        // end.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            if (import) import_until_killed(p, text, count + IMPORT_LINES, fds[1]);
            register_until_killed(p, all, fds[1]);
        }
        ::close(fds[1]);
        ::usleep(std::uniform_int_distribution<int>(0, 12000)(rng));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that finished before the signal arrived is accepted with exit code 0. Codes 2, 3
        // and 4 are its own failures and end the test.
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "round " << round << ": the child failed with " << WEXITSTATUS(status);
        kills += WIFSIGNALED(status) ? 1 : 0;
        std::uint32_t n = 0;
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) committed = std::max(committed, n);
        ::close(fds[0]);

        // The repair comes before any reading, as the kill may have fallen between two writes that
        // belong together.
        const CheckReport r = start_up_repair(p);
        ASSERT_EQ(r.errors(), 0u) << "round " << round << "\n" << check_report_text(r);
        DbfTable t;
        ASSERT_EQ(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), err::OK) << "round " << round;
        dbf_close(t);
        const LogContent now = read_content(p);
        // The log may hold more than was told, when the kill came after a commit and before its
        // report, but not less.
        ASSERT_GE(now.qsos.size(), committed) << "round " << round << ": a committed QSO was lost";
        ASSERT_LE(now.qsos.size(), planned.size());
        for (std::size_t i = 0; i < now.qsos.size(); ++i)
            ASSERT_EQ(now.qsos[i], planned[i]) << "round " << round << ", record " << i + 1;
        // What the repaired log holds is the base of the next round, told or not. With 35 told and
        // 36 found, the plan is cut to 36 and the next child begins with record 37.
        planned.resize(now.qsos.size());
        source.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(now.qsos.size()));
        committed = static_cast<std::uint32_t>(now.qsos.size());
        imports += import ? 1 : 0;
    }
    std::printf("[ crash    ] %d kills (%d rounds of imports), %zu QSOs in the log at the end\n", kills, imports,
                planned.size());
    // Children that finish too early would let the test pass without trying anything, so at least
    // 200 of the 260 must have been killed.
    EXPECT_GE(kills, 200);
}

}  // namespace
}  // namespace tarnik::harness

namespace tarnik::harness {
namespace {

constexpr int MAINT_ROUNDS = 60;
constexpr std::size_t MAINT_LOG = 400;
constexpr std::uint32_t JOIN_QSOS = 60;

// The log in reverse record order (indexes rebuilt), so that the sort moves every record.
void reverse_log(const CheckPaths& p) {
    Session s;
    s.open(p);
    const std::uint32_t n = s.qso.record_count();
    std::vector<std::uint8_t> a(QSO_DATA_LENGTH), b(QSO_DATA_LENGTH);
    // The two ends move towards each other and each pair is swapped once. Running i up to n would
    // swap everything back.
    for (std::uint32_t i = 1, j = n; i < j; ++i, --j) {
        dbf_read(s.qso, i, a.data());
        dbf_read(s.qso, j, b.data());
        dbf_write(s.qso, i, b.data());
        dbf_write(s.qso, j, a.data());
    }
    // The swap did not touch the indexes, so they are built anew, and only after the table has
    // been committed and closed.
    commit_session(s);
    s.close();
    for (int k : {0, 1}) ASSERT_EQ(build_index(p.qso_table, STANDARD_INDEXES[k].expression, p.index[k]), err::OK);
}

// The five bytes from DATE on are the key, one place further along because of the leading blank.
// The stable sort leaves QSOs with equal keys in log order, and the comparison further down
// demands the same of the sort under test.
std::vector<LoggedQso> sorted_by_date_time(std::vector<LoggedQso> q) {
    std::stable_sort(q.begin(), q.end(), [](const LoggedQso& x, const LoggedQso& y) {
        return x.data.compare(1 + qso_ofs::DATE, 5, y.data, 1 + qso_ofs::DATE, 5) < 0;
    });
    return q;
}

// Each round's kill lands inside the operation by construction: the operation is run once to
// count its changes to the files, the folder is put back, and the child is killed just before
// a change chosen at random among them (every fourth round of a kind runs to the end instead).
TEST(CrashLoop, SortJoinRestoreAndPackLeaveTheLogAsBeforeOrAsAfter) {
    TempDir dir;
    make_log(dir.path(), MAINT_LOG, 20, 31);
    const CheckPaths p = log_paths(dir.path());
    const std::string src_dir = dir.file("disk"), bak_dir = dir.file("bak");
    ASSERT_EQ(::mkdir(src_dir.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(bak_dir.c_str(), 0700), 0);
    std::mt19937 rng(77);
    const char* kinds[] = {"sort", "join", "restore", "delete and pack"};
    int kills[4] = {}, rounds[4] = {};
    unsigned changes_seen[4] = {};
    for (int round = 0; round < MAINT_ROUNDS; ++round) {
        const int kind = round % 4;
        // Sort, restore and pack may leave only one of these two states. A join may also stop in
        // between, which is what source is for.
        std::vector<LoggedQso> before, after;
        std::vector<LoggedQso> source;  // join: what may follow, QSO by QSO
        std::vector<std::uint32_t> marked;
        if (kind == 0) {
            // A log already in order would give the sort nothing to move and the kill nothing to
            // interrupt.
            reverse_log(p);
            before = read_content(p).qsos;
            after = sorted_by_date_time(before);
        } else if (kind == 1) {
            before = read_content(p).qsos;
            // The seed changes with the round, so each join brings QSOs of its own.
            ASSERT_EQ(synthetic::write_log(src_dir, JOIN_QSOS, 1000 + round), err::OK);
            CheckPaths sp = log_paths(src_dir);
            sp.master.clear();  // a log without a master file
            source = read_content(sp).qsos;
        } else if (kind == 2) {
            before = read_content(p).qsos;
            Session s;
            s.open(p);
            const maint::BackupOutcome o = maint::backup_log(s.qso, s.comp, bak_dir, 1, 200, 0, {});
            s.close();
            ASSERT_TRUE(o.complete);
            // The expected log is read from the backup file and not copied from before, since the
            // restore has nothing but these lines to work from.
            TextFile f;
            ASSERT_EQ(text_open(f, maint::backup_file_name(bak_dir, 1), "r"), 0);
            f.fixed_width = true;
            char line[204];
            while (text_read_line(line, sizeof line, f) >= 0) {
                const TextLineQso q = qso_from_text_line(std::string_view(line, 200));
                after.push_back(logged(q.record, q.entry));
            }
            text_close(f);
            ASSERT_EQ(after.size(), before.size());
        } else {
            before = read_content(p).qsos;
            std::uniform_int_distribution<std::uint32_t> pick(1, static_cast<std::uint32_t>(before.size()));
            // The same record can be drawn twice. The list then holds it twice, and after lacks
            // one QSO instead of two.
            marked = {pick(rng), pick(rng)};
            for (std::size_t i = 0; i < before.size(); ++i)
                if (std::find(marked.begin(), marked.end(), i + 1) == marked.end()) after.push_back(before[i]);
        }
        // Runs twice in a round, once to count the changes and once for the kill, so it opens all
        // it needs from the folder itself. Its result becomes the exit code: 0 for success, 5 for
        // a failed operation.
        auto op = [&]() -> int {
            Session s;
            s.open(p);
            const ErrorCode c = with_maint_files(s, p, [&](maint::MaintFiles& f) -> ErrorCode {
                if (kind == 0) return maint::sort_qsos_by_date_time(f);
                if (kind == 1) {
                    const CheckPaths sp = log_paths(src_dir);
                    DbfTable t;
                    CompanionFile comp;
                    if (dbf_open(sp.qso_table, t, DbfAccess::ReadOnly) != err::OK ||
                        companion_open(sp.companion, comp, DbfAccess::ReadOnly) != err::OK)
                        return err::CANNOT_OPEN;
                    maint::JoinRequest r;
                    r.last = JOIN_QSOS;
                    return maint::join_qsos(f, t, comp, r).failure;
                }
                if (kind == 2) {
                    // Only finish is handed the open files of the log; begin and add_file do their
                    // part before that. A kill in any of the three must still leave one whole log.
                    maint::RestoreBuild b;
                    if (ErrorCode e = b.begin(p.qso_table, p.companion)) return e;
                    if (b.add_file(maint::backup_file_name(bak_dir, 1), 1) != maint::RestoreBuild::FileResult::Added)
                        return err::DB_WRITE;
                    return b.finish(f);
                }
                std::vector<std::uint8_t> work(10242);
                return maint::pack_deleted_qsos(f, work.data(), work.size(), marked);
            });
            s.close();
            return c == err::OK ? 0 : 5;
        };
        // Taken after the round's preparations and put back after the counting run. Both runs thus
        // start from the same files, and a change number drawn from the first also exists in the
        // second.
        const FolderImage folder = folder_image(dir.path());
        const KilledRun whole = run_killed_at(0, op);
        ASSERT_FALSE(whole.killed);
        ASSERT_EQ(whole.exit_code, 0) << "round " << round << " (" << kinds[kind] << ")";
        ASSERT_GT(whole.changes, 0u);
        put_folder_image(dir.path(), folder);
        // round / 4 numbers the rounds of one kind from 0 to 14. Numbers 3, 7 and 11 run to the
        // end, so 12 of the 15 are killed.
        const bool to_the_end = (round / 4) % 4 == 3;
        const unsigned kill_at = to_the_end ? 0 : std::uniform_int_distribution<unsigned>(1, whole.changes)(rng);
        const KilledRun r = run_killed_at(kill_at, op);
        const bool killed = kill_at != 0;
        ASSERT_EQ(r.killed, killed) << "round " << round << " (" << kinds[kind] << ")";
        if (!killed) {
            ASSERT_EQ(r.exit_code, 0) << "round " << round << " (" << kinds[kind] << ")";
        }
        kills[kind] += killed ? 1 : 0;
        ++rounds[kind];
        changes_seen[kind] = std::max(changes_seen[kind], whole.changes);

        const CheckReport rep = start_up_repair(p);
        ASSERT_EQ(rep.errors(), 0u) << "round " << round << " (" << kinds[kind] << ")\n" << check_report_text(rep);
        const std::vector<LoggedQso> now = read_content(p).qsos;
        if (kind == 1) {
            // The log so far and a prefix of the source, each QSO whole.
            ASSERT_GE(now.size(), before.size()) << "round " << round;
            ASSERT_LE(now.size(), before.size() + source.size()) << "round " << round;
            // The sizes were checked first, so neither comparison runs past the end of a list: one
            // covers the old log, the other the QSOs that were joined to it.
            ASSERT_TRUE(std::equal(before.begin(), before.end(), now.begin())) << "round " << round;
            ASSERT_TRUE(std::equal(now.begin() + static_cast<std::ptrdiff_t>(before.size()), now.end(), source.begin()))
                << "round " << round;
            if (!killed) {
                ASSERT_EQ(now.size(), before.size() + source.size()) << "round " << round;
            }
        } else {
            ASSERT_TRUE(now == before || now == after)
                << "round " << round << " (" << kinds[kind] << ", killed at change " << kill_at << " of "
                << whole.changes << ")";
            if (!killed) {
                // The check above would also accept an unchanged log, which is wrong for an
                // operation that ran to its end.
                ASSERT_TRUE(now == after) << "round " << round << " (" << kinds[kind] << ")";
            }
        }
    }
    int all = 0;
    for (int k = 0; k < 4; ++k) {
        std::printf("[ crash    ] %s: %d of %d rounds killed (up to %u changes to the files)\n", kinds[k], kills[k],
                    rounds[k], changes_seen[k]);
        all += kills[k];
    }
    EXPECT_GE(all, MAINT_ROUNDS / 4);
}

}  // namespace
}  // namespace tarnik::harness

namespace tarnik::harness {
namespace {

// Start-up after a text import (-s) killed at a chosen change to the files, round after round
// on the same folder: every start-up ends (within 30 s, its repair questions answered), the
// checker finds nothing, and the log is the log before plus a prefix of the import. 40 rounds
// in the normal run; TARNIK_LONG_CRASH_LOOPS=1 runs 200.
TEST(CrashLoop, StartUpAfterAKilledTextImportAlwaysEnds) {
    // Only the presence of the variable counts, so any value at all chooses the long run.
    const bool long_run = std::getenv("TARNIK_LONG_CRASH_LOOPS") != nullptr;
    const int rounds = long_run ? 200 : 40;
    TempDir dir;
    make_log(dir.path(), 50, 20, 41);
    const CheckPaths p = log_paths(dir.path());
    const std::string text = dir.file("IMPORT.TXT");
    // Each round uses up 40 QSOs and 100 are spare: the normal run takes 1600 of 1700.
    const auto pool = synthetic::generate_qsos(rounds * 40 + 100, 42);
    std::mt19937 rng(4242);
    int kills = 0;
    unsigned most = 0;
    double longest = 0;  // seconds of the slowest start-up
    for (int round = 0; round < rounds; ++round) {
        // Read anew each round, because the log has grown by whatever part of the last import
        // survived.
        const std::vector<LoggedQso> before = read_content(p).qsos;
        std::vector<LoggedQso> after = before;
        {
            TextFile f;
            ASSERT_EQ(text_open(f, text, "w"), 0);
            for (std::size_t i = 0; i < 40; ++i) {
                // Each round has QSOs of its own, whatever became of the earlier ones: round 3
                // takes 120 to 159.
                const auto& q = pool[static_cast<std::size_t>(round) * 40 + i];
                const std::string line = qso_text_line(q.record, &q.entry);
                text_write_string(line.c_str(), f);
                text_write_char(f, '\n');
                const TextLineQso back = qso_from_text_line(line);
                after.push_back(logged(back.record, back.entry));
            }
            ASSERT_EQ(text_close(f), 0);
        }
        auto op = [&]() -> int {
            ConvertConsole console;
            // Batches of 16 records, as a long import commits them.
            const ConvertOutcome o = convert_text_to_table(text, p.qso_table, false, console, 16 * QSO_RECORD_LENGTH);
            return o.end == ConvertEnd::Done ? 0 : 4;
        };
        const FolderImage folder = folder_image(dir.path());
        const KilledRun whole = run_killed_at(0, op);
        ASSERT_EQ(whole.exit_code, 0) << "round " << round;
        put_folder_image(dir.path(), folder);
        most = std::max(most, whole.changes);
        // The draw starts at 1 because 0 would mean a run without a kill; here every round is
        // killed.
        const unsigned kill_at = std::uniform_int_distribution<unsigned>(1, whole.changes)(rng);
        ASSERT_TRUE(run_killed_at(kill_at, op).killed) << "round " << round;
        ++kills;

        timespec t0{}, t1{};
        ::clock_gettime(CLOCK_MONOTONIC, &t0);
        // The limit of 30 s turns a start-up that does not end into a failure of the test instead
        // of a hang.
        const CheckReport r = start_up_repair_within(p, 30);
        ::clock_gettime(CLOCK_MONOTONIC, &t1);
        // The difference of the nanoseconds may be negative and then corrects the seconds: from
        // 10.9 to 11.2 it is 1 - 0.7 = 0.3.
        longest = std::max(longest, static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9);
        ASSERT_EQ(r.errors(), 0u) << "round " << round << ", killed at change " << kill_at << " of " << whole.changes
                                  << "\n"
                                  << check_report_text(r);
        const std::vector<LoggedQso> now = read_content(p).qsos;
        ASSERT_GE(now.size(), before.size()) << "round " << round;
        ASSERT_LE(now.size(), after.size()) << "round " << round;
        // Any prefix of the import will do, so a batch may be missing from the end but not from
        // the middle.
        ASSERT_TRUE(std::equal(now.begin(), now.end(), after.begin())) << "round " << round;
    }
    std::printf(
        "[ crash    ] text import: %d of %d rounds killed (up to %u changes), every start-up ended (the "
        "slowest in %.2f s)\n",
        kills, rounds, most, longest);
}

}  // namespace
}  // namespace tarnik::harness

namespace tarnik::harness {
namespace {

constexpr int REPORT_ROUNDS = 100;
constexpr int REPORTS_PER_ROUND = 40;

// QSO i of the reports: a call sign of its own ("JH1" and three letters), three minutes apart.
testing::WsjtxQso reported(int i) {
    testing::WsjtxQso q;
    // The three letters are i written in base 26: 700 is 1 * 676 + 0 * 26 + 24 and gives JH1BAY.
    q.call = std::string("JH1") + static_cast<char>('A' + i / 676) + static_cast<char>('A' + i / 26 % 26) +
             static_cast<char>('A' + i % 26);
    // 400 QSOs at three minutes fill 20 hours, so the hour goes back to 0 just as the day goes up:
    // QSO 399 is on day 1 at 19:57, QSO 400 on day 2 at 00:00.
    q.d = 1 + i / 400;
    q.h = i * 3 / 60 % 20;
    q.mi = i * 3 % 60;
    return q;
}
// The inverse of reported(), for its six-character calls only: JH1BAY gives 700 again.
int report_number(const std::string& call) { return (call[3] - 'A') * 676 + (call[4] - 'A') * 26 + (call[5] - 'A'); }

// The running system's part: reports taken from the port and registered (each committed, as
// at every update), the number of each QSO told to the parent once it is stored.
[[noreturn]] void take_reports_until_killed(const CheckPaths& p, platform::UdpListener& port, int fd) {
    try {
        Session s;
        s.open(p);
        wsjtx::Feed feed;
        for (int i = 0; i < 200000; ++i) {
            // Sleeps only when nothing has come in, so that a burst of reports is taken without a
            // pause.
            if (feed.receive(port, 64) == 0) ::usleep(100);
            // Only what has been registered is told to the parent. A report still queued in the
            // feed is lost with the child, but nobody was told that it had been stored.
            for (const wsjtx::RegisteredQso& q : feed.register_queued(s.entry_files(), adif::ImportOptions{}, true, 8))
                tell(fd, static_cast<std::uint32_t>(report_number(q.call)));
        }
    } catch (...) {
        ::_exit(3);
    }
    ::_exit(0);
}

// Reports are sent to a child that is killed in the middle of them. A report may get lost as long
// as it was not acknowledged; an acknowledged one must be in the log after this round and all
// later ones, and none may be there twice, although each is sent in two messages and some are sent
// again.
TEST(CrashLoop, EveryAcknowledgedReportIsInTheLogOnce) {
    TempDir dir;
    make_log(dir.path(), 10, 20, 41);
    const CheckPaths p = log_paths(dir.path());
    const std::vector<LoggedQso> first = read_content(p).qsos;
    std::mt19937 rng(4242);
    std::set<int> acknowledged;
    int next = 0, kills = 0;
    for (int round = 0; round < REPORT_ROUNDS; ++round) {
        // The port is opened before the fork, so the child inherits it ready for use, and reports
        // sent before the child first looks wait in the socket. Port 0 in the address lets the
        // system choose a free number.
        platform::UdpListener port;
        std::string error;
        ASSERT_TRUE(port.open("127.0.0.1:0", error)) << error;
        const int number = port.port();
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            take_reports_until_killed(p, port, fds[1]);
        }
        ::close(fds[1]);
        // The child has its own copy of the socket, so the port stays open for it when the parent
        // closes this one.
        port.close();
        // WSJT-X's two messages for each new QSO, a resend of the last round's QSOs, and junk.
        const int kill_after = std::uniform_int_distribution<int>(0, REPORTS_PER_ROUND)(rng);
        for (int k = 0; k < REPORTS_PER_ROUND; ++k) {
            // A kill_after of 0 kills the child before any report of the round; k does not reach
            // 40, so that value lets the whole round be sent.
            if (k == kill_after) break;
            const testing::WsjtxQso q = reported(next++);
            ASSERT_EQ(platform::send_datagram("127.0.0.1", number, testing::wsjtx_qso_logged(q)), 0);
            ASSERT_EQ(
                platform::send_datagram("127.0.0.1", number, testing::wsjtx_logged_adif(testing::wsjtx_adif_fields(q))),
                0);
            // next is already one further: when the round begins with number 40, the QSOs sent
            // again are 37, 38 and 39. The second condition keeps the number from going below 0 at
            // the start.
            if (k < 3 && next > 3) {
                ASSERT_EQ(platform::send_datagram("127.0.0.1", number, testing::wsjtx_qso_logged(reported(next - 4))),
                          0);
            }
            ASSERT_EQ(platform::send_datagram("127.0.0.1", number, {0xAD, 0xBC, 0xCB, 0xDA, 0, 0}), 0);
            ::usleep(std::uniform_int_distribution<int>(0, 600)(rng));
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Unlike in the registration loop, an exit with code 0 fails too, since the child should
        // still be polling when the signal comes.
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended with " << WEXITSTATUS(status);
        ++kills;
        std::uint32_t n = 0;
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) acknowledged.insert(static_cast<int>(n));
        ::close(fds[0]);

        const CheckReport r = start_up_repair(p);
        ASSERT_EQ(r.errors(), 0u) << "round " << round << "\n" << check_report_text(r);
        const std::vector<LoggedQso> now = read_content(p).qsos;
        ASSERT_TRUE(std::equal(first.begin(), first.end(), now.begin())) << "round " << round;
        std::set<int> logged;
        for (std::size_t i = first.size(); i < now.size(); ++i) {
            const std::string call = now[i].data.substr(1, 6);
            ASSERT_EQ(call.compare(0, 3, "JH1"), 0) << "round " << round << ": " << call;
            ASSERT_TRUE(logged.insert(report_number(call)).second) << "round " << round << ": " << call << " twice";
        }
        // The set gathers over all rounds, so a QSO that only a later kill or repair destroys is
        // noticed as well. QSOs in the log without an acknowledgement are accepted.
        for (int a : acknowledged)
            ASSERT_TRUE(logged.count(a)) << "round " << round << ": acknowledged QSO " << a << " lost";
    }
    std::printf("[ crash    ] %d kills while reports came in, %zu QSOs acknowledged\n", kills, acknowledged.size());
    EXPECT_GT(acknowledged.size(), 0u);
}

}  // namespace
}  // namespace tarnik::harness

namespace tarnik::harness {
namespace {

constexpr int ADIF_BATCHES = 30;
constexpr int ADIF_QSOS = 200;  // a batch

// ADIF gives the length of the value in front of it, for example <BAND:3>20M.
std::string adif_field(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
}

// A batch of QSOs whose calls the record holds only in part, each needing its extension row;
// with lotw set, the same QSOs as a LoTW report confirming them.
std::string long_call_qsos(int batch, bool lotw) {
    std::string out = lotw ? "<PROGRAMID:4>LoTW<EOH>\n" : "<EOH>\n";
    for (int i = 0; i < ADIF_QSOS; ++i) {
        char call[24], date[24], time[16];
        // The first call is 8N00000TKY, ten characters. Each batch has a day of its own and its
        // QSOs are a minute apart, from 0000 to 0319, so the import and the report made from the
        // same numbers describe the same QSOs.
        std::snprintf(call, sizeof call, "8N%02d%03dTKY", batch % 100, i % 1000);
        std::snprintf(date, sizeof date, "202403%02d", (batch + 1) % 100);
        std::snprintf(time, sizeof time, "%02d%02d", (i / 60) % 24, i % 60);
        out += adif_field("CALL", call) + adif_field("QSO_DATE", date) + adif_field("TIME_ON", time) +
               adif_field("BAND", "20M") + adif_field("MODE", "CW");
        out += lotw ? adif_field("APP_LoTW_OWNCALL", "JA1ZZZ") + adif_field("QSL_RCVD", "Y")
                    : adif_field("PROP_MODE", "ES");
        out += "<EOR>\n";
    }
    return out;
}

void write_text_file(const std::string& path, const std::string& text) {
    TextFile f;
    // A failed ASSERT leaves only this function, which has to return void for it; the caller goes
    // on.
    ASSERT_EQ(text_open(f, path, "w"), 0);
    text_write_string(text.c_str(), f);
    ASSERT_EQ(text_close(f), 0);
}

// Every QSO of the imports in the log at most once, each with its row and the whole call; an
// RCV mark "L" only where its row has the LoTW confirmation. Returns how many there are.
int check_adif_qsos(const CheckPaths& p, const std::string& where) {
    ExtensionRows rows;
    EXPECT_EQ(extension_load(extension_path_of(p.qso_table), rows), err::OK) << where;
    DbfTable t;
    EXPECT_EQ(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), err::OK) << where;
    std::set<std::string> calls;
    std::vector<std::uint8_t> d(t.data_length());
    int found = 0;
    for (std::uint32_t n = FIRST_QSOS + 1; n <= t.record_count(); ++n) {
        EXPECT_EQ(dbf_read(t, n, d.data()), err::OK);
        // The row is found by a key worked out from the record's own data, so a record and a row
        // that do not belong together show up here as a lost call.
        auto it = rows.find(extension_key_of_data(d.data()));
        if (it == rows.end() || it->second.call.empty()) {
            ADD_FAILURE() << where << ": record " << n << " has lost its whole call";
            continue;
        }
        EXPECT_TRUE(calls.insert(it->second.call).second) << where << ": " << it->second.call << " twice";
        // Only one direction is checked: a row may be confirmed while its record still has a blank
        // mark, but an L without the confirmation is an error.
        const char rcv = static_cast<char>(d[qso_ofs::QSL + 2]);
        EXPECT_TRUE(rcv == ' ' || (rcv == 'L' && it->second.of(Service::Lotw).confirmed))
            << where << ": record " << n << " mark " << rcv;
        ++found;
    }
    dbf_close(t);
    return found;
}

// The import of a batch (or the confirmation of it), in this process.
bool adif_step(const CheckPaths& p, const std::string& file, bool confirm) {
    std::string error;
    if (confirm) {
        adif::ConfirmSummary s;
        return adif::confirm_log(file, adif::log_paths(p.qso_table), adif::ConfirmOptions{}, s, error);
    }
    adif::ImportSummary s;
    return adif::import_log(file, adif::log_paths(p.qso_table), s, error);
}

// Rounds go in pairs, the import of a batch and then its report, each in a child that is killed
// after a random time. As kills may leave any part of a batch, the rounds check only what is
// there; the full count is demanded after the unkilled pass at the end.
TEST(CrashLoop, AnAdifImportAndAConfirmationKilledLeaveEveryQsoWithItsRow) {
    TempDir dir;
    make_log(dir.path(), FIRST_QSOS, 20, 41);
    const CheckPaths p = log_paths(dir.path());
    auto in = [&](int b) { return dir.file("in" + std::to_string(b) + ".adi"); };
    auto report = [&](int b) { return dir.file("lotw" + std::to_string(b) + ".adi"); };
    // All input files are written before the first child starts, so a kill can damage only the log
    // and what belongs to it.
    for (int b = 0; b < ADIF_BATCHES; ++b) {
        write_text_file(in(b), long_call_qsos(b, false));
        write_text_file(report(b), long_call_qsos(b, true));
    }
    std::mt19937 rng(2027);
    int kills = 0;
    for (int round = 0; round < 2 * ADIF_BATCHES; ++round) {
        const bool confirm = round % 2 == 1;
        const int batch = round / 2;
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Every other report comes in through the import: its QSOs are duplicates whose LoTW
        // confirmations merge into the log's.
        if (pid == 0) ::_exit(adif_step(p, confirm ? report(batch) : in(batch), confirm && batch % 2 == 0) ? 0 : 6);
        ::usleep(std::uniform_int_distribution<int>(0, confirm ? 3000 : 12000)(rng));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string where = "round " + std::to_string(round) + (confirm ? " (confirm)" : " (import)");
        // (confirm exits 1 while the report has QSOs the log does not hold yet)
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 6)) << where;
        kills += WIFSIGNALED(status) ? 1 : 0;
        const CheckReport r = start_up_repair(p);
        ASSERT_EQ(r.errors(), 0u) << where << "\n" << check_report_text(r);
        check_adif_qsos(p, where);
    }
    // Once more to the end, unkilled: every QSO there once, and confirmed.
    for (int b = 0; b < ADIF_BATCHES; ++b) {
        // What the killed rounds left behind comes up again here as duplicates, so the final count
        // of 6000 shows both that the gaps were filled and that nothing was stored twice.
        ASSERT_TRUE(adif_step(p, in(b), false));
        // The reports take the same two ways as in the rounds: even batches are confirmed, odd
        // ones are imported.
        ASSERT_TRUE(adif_step(p, report(b), b % 2 == 0));
    }
    EXPECT_EQ(check_adif_qsos(p, "at the end"), ADIF_BATCHES * ADIF_QSOS);
    ExtensionRows rows;
    ASSERT_EQ(extension_load(extension_path_of(p.qso_table), rows), err::OK);
    int confirmed = 0;
    // Each confirmed row adds 1, so the sum has to reach 30 * 200 = 6000.
    for (const auto& [key, e] : rows) confirmed += e.of(Service::Lotw).confirmed;
    EXPECT_EQ(confirmed, ADIF_BATCHES * ADIF_QSOS);
    std::printf("[ crash    ] %d of %d ADIF import and confirm rounds killed\n", kills, 2 * ADIF_BATCHES);
    EXPECT_GE(kills, ADIF_BATCHES / 2);
}

}  // namespace
}  // namespace tarnik::harness
