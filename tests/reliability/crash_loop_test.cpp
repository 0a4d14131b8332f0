// The crash loop: a child process registers QSOs one after the other (committing each, as the
// entry screen does) or imports a text file, and is killed with SIGKILL at a random moment,
// over and over on the same data folder. After every kill the program starts up on the folder
// (answering "y" to its repairs) and ends again; then the checker finds nothing, the engine
// opens every file without complaint, and the log is the planned sequence of QSOs up to its
// count, holding every QSO whose commit the child had reported.
#include "harness_support.h"

#include "db/convert.h"
#include "db/index_slots.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "db/text_file.h"
#include "entry/registration.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace tarnik::harness {
namespace {

constexpr int ROUNDS = 260;
constexpr std::uint32_t IMPORT_LINES = 100;
constexpr std::size_t FIRST_QSOS = 30;

LoggedQso logged(const QsoRecord& rec, const CompanionEntry& e) {
    QsoRecord r = rec;
    r.ofs = 0;
    const auto data = qso_pack(r);
    LoggedQso q;
    q.data = " " + std::string(reinterpret_cast<const char*>(data.data()), data.size());
    for (CompanionText w : {CompanionText::QTH, CompanionText::RMKS1, CompanionText::RMKS2}) {
        q.texts += e.get(w);
        q.texts += '\x01';
    }
    return q;
}

// Reports a committed record count to the parent.
void tell(int fd, std::uint32_t n) { [[maybe_unused]] auto w = ::write(fd, &n, sizeof n); }

[[noreturn]] void register_until_killed(const CheckPaths& p, const std::vector<synthetic::SyntheticQso>& pool,
                                        int fd) {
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

[[noreturn]] void import_until_killed(const CheckPaths& p, const std::string& text, std::uint32_t total, int fd) {
    ConvertConsole console;
    const ConvertOutcome o = convert_text_to_table(text, p.qso_table, false, console);
    if (o.end != ConvertEnd::Done) ::_exit(4);
    tell(fd, total);
    ::_exit(0);
}

TEST(CrashLoop, NoCommittedQsoIsLostWhateverMomentTheProcessIsKilled) {
    TempDir dir;
    make_log(dir.path(), FIRST_QSOS, 20, 11);
    const CheckPaths p = log_paths(dir.path());
    // The planned log: position n - 1 holds what record n must be.
    const auto pool = synthetic::generate_qsos(20000, 12);
    std::vector<LoggedQso> planned = read_content(p).qsos;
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
                const TextLineQso back = qso_from_text_line(line);
                next.push_back({back.record, back.entry});
            }
            ASSERT_EQ(text_close(f), 0);
        } else {
            next.assign(pool.begin() + count, pool.begin() + count + 400);
        }
        std::vector<synthetic::SyntheticQso> all(source);
        all.insert(all.end(), next.begin(), next.end());
        for (const auto& q : next) planned.push_back(logged(q.record, q.entry));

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
        ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0))
            << "round " << round << ": the child failed with " << WEXITSTATUS(status);
        kills += WIFSIGNALED(status) ? 1 : 0;
        std::uint32_t n = 0;
        while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) committed = std::max(committed, n);
        ::close(fds[0]);

        const CheckReport r = start_up_repair(p);
        ASSERT_EQ(r.errors(), 0u) << "round " << round << "\n" << check_report_text(r);
        DbfTable t;
        ASSERT_EQ(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), err::OK) << "round " << round;
        dbf_close(t);
        const LogContent now = read_content(p);
        ASSERT_GE(now.qsos.size(), committed) << "round " << round << ": a committed QSO was lost";
        ASSERT_LE(now.qsos.size(), planned.size());
        for (std::size_t i = 0; i < now.qsos.size(); ++i)
            ASSERT_EQ(now.qsos[i], planned[i]) << "round " << round << ", record " << i + 1;
        planned.resize(now.qsos.size());
        source.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(now.qsos.size()));
        committed = static_cast<std::uint32_t>(now.qsos.size());
        imports += import ? 1 : 0;
    }
    std::printf("[ crash    ] %d kills (%d rounds of imports), %zu QSOs in the log at the end\n", kills, imports,
                planned.size());
    EXPECT_GE(kills, 200);
}

}  // namespace
}  // namespace tarnik::harness
