// The end-to-end benchmark: makes synthetic logs of 100,000 and 1,000,000 QSOs (3,000,000 with
// --3m), runs what an operator feels on each (start-up to the main menu after a clean exit and
// after a crash, both in a process of its own and as the real program on a pseudo-terminal, -s,
// -t, -n, the ADIF export and import, the checker, one durable registration, resident memory
// after start-up) and the same work in SQLite 3, GNU sort and adif-parser-ts (when node and
// build/npm/node_modules/adif-parser-ts are there) in the same run, and prints a table with the
// ratios and every job's peak memory, then how each job grows with the log.
//
// Not a test: run it by hand on a quiet machine,
//   build/release/bench/tarnik_end_to_end [--3m] [--adif] [--runs N] [--sizes 100000,1000000] [--keep DIR]
//                                         [--from DIR]
// (--keep leaves the logs in DIR; --start DIR/tarnik-e2e-N then times one start-up alone;
// --adif runs only the ADIF export and import beside -t, -s and adif-parser-ts, N runs at every
// size;
// --from DIR copies the log files TARNIK.* of each size from DIR/tarnik-e2e-N, a folder an
// earlier --keep left, instead of writing a new log.)
// Each figure is the median of N runs (3 by default; one for 3,000,000 unless --runs or --adif is given). Every run is its own
// process, so resident memory is that process's peak. The page cache is warmed by one run that
// is not counted.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/home_folder.h"
#include "settings/settings_file.h"
#include "app/start_up.h"
#include "console/console.h"
#include "console/key_codes.h"
#include "db/clean_exit_state.h"
#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/index_build.h"
#include "db/index_slots.h"
#include "db/log_files.h"
#include "db/ndx_file.h"
#include "db/qso_text_line.h"
#include "entry/registration.h"
#include "platform/file.h"
#include "platform/terminal_device.h"
#include "support/synthetic_log.h"

extern char** environ;

using namespace tarnik;

namespace {

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Sample {
    double seconds = 0;
    double mb = 0;  // peak resident memory of the process
};

// Runs a command (argv[0] a path or a name on PATH), stdout to out_path (or /dev/null), stdin
// from in_path when given. Wall time and peak resident memory of the child.
Sample spawn_command(const std::vector<std::string>& argv, const std::string& out_path, const std::string& in_path) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!in_path.empty()) posix_spawn_file_actions_addopen(&fa, 0, in_path.c_str(), O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const double t0 = now_seconds();
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ) != 0) {
        std::fprintf(stderr, "cannot run %s\n", args[0]);
        std::exit(1);
    }
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    const double t1 = now_seconds();
    posix_spawn_file_actions_destroy(&fa);
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && argv[0].find("tarnik_check") == std::string::npos)) {
        std::fprintf(stderr, "%s ended with status %d\n", argv[0].c_str(), status);
    }
    return {t1 - t0, static_cast<double>(ru.ru_maxrss) / 1024.0};
}

// A terminal that answers the main menu: the first wait for a key notes the time and the
// resident memory, then ESC and "y" end the run through its exit path.
class MenuTerminal final : public platform::TerminalDevice {
public:
    void present(const platform::ScreenCells&, const platform::CursorState&) override {}
    std::optional<platform::KeyEvent> read_key(int timeout_ms) override {
        if (timeout_ms == 0) return std::nullopt;  // a flush of typed-ahead keys
        if (!reached) {
            reached = true;
            at = now_seconds();
            rss_mb = resident_mb();
        }
        if (keys.empty()) return platform::KeyEvent{static_cast<std::uint8_t>(KEY_ESC), false};
        const std::uint8_t k = keys.front();
        keys.pop_front();
        return platform::KeyEvent{k, false};
    }
    void bell() override {}

    static double resident_mb() {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        char line[256];
        double mb = 0;
        while (f && std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, "VmRSS:", 6) == 0) mb = std::atof(line + 6) / 1024.0;
        }
        if (f) std::fclose(f);
        return mb;
    }

    std::deque<std::uint8_t> keys{static_cast<std::uint8_t>(KEY_ESC), 'Y'};
    bool reached = false;
    double at = 0;
    double rss_mb = 0;
};

struct StartUpSample {
    double seconds = 0;
    double rss_mb = 0;
};

// One start of the system on the home folder, in a child process: the time from the start of
// the child to the main menu's first key wait, and the resident memory then.
StartUpSample start_up(const std::string& home) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const double t0 = now_seconds();
        ::setenv("TARNIK_HOME", home.c_str(), 1);
        AppState state;
        state.dispatch = default_dispatch_table();
        FILE* null = std::fopen("/dev/null", "w");
        const Preparation prep = prepare_start_up(state, {"tarnik"}, process_home_environment(nullptr), null, null);
        MenuTerminal terminal;
        Console console(terminal);
        start_session(state, prep);
        StartUpSample s{terminal.at - t0, terminal.rss_mb};
        if (!terminal.reached) s.seconds = -1;
        [[maybe_unused]] auto w = write(fds[1], &s, sizeof s);
        _exit(0);
    }
    close(fds[1]);
    StartUpSample s{};
    [[maybe_unused]] auto r = read(fds[0], &s, sizeof s);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return s;
}

// One start of the real program, `tarnik` on the home folder, on a pseudo-terminal of 80x25 as
// an xterm: the width probe (a cursor position request) is answered at once as a terminal
// drawing "─" narrow does, the time runs from the fork to the first time the output holds the
// main menu's first item, and then ESC and "y" end the run through its exit path. The peak
// resident memory is the process's whole run, from wait4. A run that does not reach the main
// menu within a minute is ended and reported with seconds -1.
StartUpSample pty_start_up(const std::string& home) {
    // UTF-8 as the terminal receives them: the main menu's first item, drawn in one stretch,
    // and the question the quit key asks.
    const std::string menu = reinterpret_cast<const char*>(u8"データの入力");
    const std::string quit = reinterpret_cast<const char*>(u8"終了しますか");
    const std::string probe = "\x1b[6n";
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    const double t0 = now_seconds();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
    if (pid < 0) return {-1, 0};
    if (pid == 0) {
        if (chdir(home.c_str()) != 0) _exit(127);
        ::setenv("TARNIK_HOME", home.c_str(), 1);
        ::setenv("TERM", "xterm-256color", 1);
        ::setenv("LANG", "C.UTF-8", 1);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::unsetenv("TARNIK_AMBIGUOUS");
        execl(TARNIK_BINARY, "tarnik", static_cast<char*>(nullptr));
        _exit(127);
    }
    auto put = [&](const std::string& bytes) { [[maybe_unused]] auto w = write(master, bytes.data(), bytes.size()); };
    std::string seen;
    std::size_t probe_from = 0, menu_from = 0, quit_from = 0;
    bool answered = false, at_menu = false, asked = false;
    StartUpSample s{-1, 0};
    const double give_up = t0 + 60;
    for (;;) {
        const double left = give_up - now_seconds();
        if (left <= 0) {
            std::fprintf(stderr, "tarnik on the pseudo-terminal did not reach the %s\n", at_menu ? "end" : "main menu");
            kill(pid, SIGKILL);
            break;
        }
        pollfd pf{master, POLLIN, 0};
        const int r = poll(&pf, 1, static_cast<int>(left * 1000) + 1);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) continue;
        char buf[4096];
        const ssize_t got = read(master, buf, sizeof buf);
        if (got <= 0) break;  // the program closed the terminal: it has ended
        seen.append(buf, static_cast<std::size_t>(got));
        // Each text is looked for from where the last look could have missed its start.
        auto found = [&](const std::string& text, std::size_t& from) {
            const bool hit = seen.find(text, from) != std::string::npos;
            from = seen.size() >= text.size() ? seen.size() - text.size() + 1 : 0;
            return hit;
        };
        if (!answered && found(probe, probe_from)) {
            put("\x1b[25;2R");
            answered = true;
        }
        if (!at_menu && found(menu, menu_from)) {
            s.seconds = now_seconds() - t0;
            at_menu = true;
            quit_from = seen.size();
            put("\x1b");
        } else if (at_menu && !asked && found(quit, quit_from)) {
            put("y");
            asked = true;
        }
    }
    close(master);
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "tarnik on the pseudo-terminal ended with status %d\n", status);
        s.seconds = -1;
    }
    s.rss_mb = static_cast<double>(ru.ru_maxrss) / 1024.0;
    return s;
}

// The processes measured are started by a small process forked before this program grew: a
// child's peak memory counts what it shared with its parent before its exec.
class Launcher {
public:
    void start() {
        int to[2], from[2];
        if (pipe(to) != 0 || pipe(from) != 0) std::exit(1);
        pid_ = fork();
        if (pid_ == 0) {
            close(to[1]);
            close(from[0]);
            serve(to[0], from[1]);
            _exit(0);
        }
        close(to[0]);
        close(from[1]);
        out_ = to[1];
        in_ = from[0];
    }
    ~Launcher() {
        if (out_ >= 0) close(out_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    Sample command(const std::vector<std::string>& argv, const std::string& out_path = "/dev/null",
                   const std::string& in_path = {}) {
        std::vector<std::string> words{"C", out_path, in_path};
        words.insert(words.end(), argv.begin(), argv.end());
        send(words);
        Sample s{};
        read_all(in_, &s, sizeof s);
        return s;
    }
    StartUpSample start(const std::string& home) { return start_up_sample("S", home); }
    StartUpSample start_on_pty(const std::string& home) { return start_up_sample("P", home); }

private:
    StartUpSample start_up_sample(const char* how, const std::string& home) {
        send({how, home});
        StartUpSample s{};
        read_all(in_, &s, sizeof s);
        return s;
    }
    static void read_all(int fd, void* p, std::size_t n) {
        auto* b = static_cast<char*>(p);
        while (n > 0) {
            const ssize_t r = read(fd, b, n);
            if (r <= 0) std::exit(1);
            b += r;
            n -= static_cast<std::size_t>(r);
        }
    }
    void send(const std::vector<std::string>& words) {
        std::string msg;
        for (const std::string& w : words) msg += w + '\0';
        const std::uint32_t len = static_cast<std::uint32_t>(msg.size());
        [[maybe_unused]] auto a = write(out_, &len, sizeof len);
        [[maybe_unused]] auto b = write(out_, msg.data(), msg.size());
    }
    static void serve(int in, int out) {
        for (;;) {
            std::uint32_t len = 0;
            if (read(in, &len, sizeof len) != static_cast<ssize_t>(sizeof len)) return;
            std::string msg(len, '\0');
            read_all(in, msg.data(), len);
            std::vector<std::string> words;
            for (std::size_t at = 0; at < msg.size();) {
                const std::size_t end = msg.find('\0', at);
                words.push_back(msg.substr(at, end - at));
                at = end + 1;
            }
            // Every job starts with the disk's write-back of the jobs before it done, so that
            // no job waits for another's dirty pages.
            ::sync();
            if (words[0] == "S" || words[0] == "P") {
                const StartUpSample s = words[0] == "S" ? start_up(words[1]) : pty_start_up(words[1]);
                [[maybe_unused]] auto w = write(out, &s, sizeof s);
            } else {
                const Sample s = spawn_command({words.begin() + 3, words.end()}, words[1], words[2]);
                [[maybe_unused]] auto w = write(out, &s, sizeof s);
            }
        }
    }
    pid_t pid_ = -1;
    int out_ = -1, in_ = -1;
};

Launcher launcher;

Sample run_command(const std::vector<std::string>& argv, const std::string& out_path = "/dev/null",
                   const std::string& in_path = {}) {
    return launcher.command(argv, out_path, in_path);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Options {
    std::vector<std::size_t> sizes{100000, 1000000};
    int runs = 3;
    bool runs_given = false;
    std::string keep;
    bool adif_only = false;      // --adif: the ADIF export and import and their anchors, N runs at every size
    std::string from;            // folders of logs written before, one per size
    std::string adif_parser;     // adif-parser-ts's folder when it and node are installed
    std::string no_adif_parser;  // otherwise why its row is missing
};

// The independent ADIF reader: adif-parser-ts parses the file in pieces of whole records (a
// JavaScript string holds at most 2^29 characters, and the parsed records of a whole large log
// would not fit node's heap), counting each piece's records and then dropping them, and prints
// the count. Lengths count bytes, so the file is read as Latin-1. Every piece after the first
// starts at its first tag, so that the parser does not take it for a header.
const char* ADIF_PARSER_SCRIPT =
    "const {AdifParser} = require(process.argv[3]);\n"
    "const fs = require('fs');\n"
    "const fd = fs.openSync(process.argv[2], 'r');\n"
    "const PIECE = 16 << 20;\n"
    "const block = Buffer.allocUnsafe(PIECE);\n"
    "let carry = Buffer.alloc(0), count = 0;\n"
    "const parse = (b) => { const r = AdifParser.parseAdi(b.toString('latin1').trimStart()).records; "
    "if (r) count += r.length; };\n"
    "for (;;) {\n"
    "  const n = fs.readSync(fd, block, 0, PIECE, null);\n"
    "  if (n === 0) break;\n"
    "  const b = Buffer.concat([carry, block.subarray(0, n)]);\n"
    "  const end = Math.max(b.lastIndexOf('<EOR>'), b.lastIndexOf('<eor>'));\n"
    "  if (end < 0) { carry = b; continue; }\n"
    "  parse(b.subarray(0, end + 5));\n"
    "  carry = b.subarray(end + 5);\n"
    "}\n"
    "if (carry.length > 0) parse(carry);\n"
    "console.log(count);\n";

// The tab-separated form of the log for SQLite: every field of the text line.
void write_tsv(const std::string& text_path, const std::string& tsv_path) {
    std::FILE* in = std::fopen(text_path.c_str(), "rb");
    std::FILE* out = std::fopen(tsv_path.c_str(), "wb");
    static const int cuts[] = {0, 7, 10, 16, 22, 29, 32, 44, 45, 46, 47, 53, 58, 61, 64, 92, 146, 200};
    char line[512];
    while (std::fgets(line, sizeof line, in)) {
        std::size_t n = std::strcspn(line, "\r\n");
        line[n] = 0;
        std::string row;
        for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
            if (i) row += '\t';
            for (int c = cuts[i]; c < cuts[i + 1] && static_cast<std::size_t>(c) < n; ++c) {
                const char ch = line[c];
                row += (ch == '\t' || ch == '"') ? ' ' : ch;
            }
        }
        row += '\n';
        std::fwrite(row.data(), 1, row.size(), out);
    }
    std::fclose(in);
    std::fclose(out);
}

// A file system that passes everything to the POSIX one and counts the waits for the disk.
class SyncCountingVfs final : public platform::Vfs {
public:
    unsigned syncs = 0;
    std::unique_ptr<platform::FileHandle> open(const std::string& path, platform::OpenMode mode, int& err) override {
        auto inner = platform::posix_vfs().open(path, mode, err);
        if (!inner) return inner;
        return std::make_unique<Handle>(std::move(inner), syncs);
    }
    int remove(const std::string& p) override { return platform::posix_vfs().remove(p); }
    int rename(const std::string& a, const std::string& b) override { return platform::posix_vfs().rename(a, b); }
    bool exists(const std::string& p) override { return platform::posix_vfs().exists(p); }
    int sync_dir(const std::string& d) override {
        ++syncs;
        return platform::posix_vfs().sync_dir(d);
    }
    int free_space(const std::string& p, std::uint64_t& b) override { return platform::posix_vfs().free_space(p, b); }
    std::string resolve(const std::string& p) override { return platform::posix_vfs().resolve(p); }

private:
    struct Handle final : platform::FileHandle {
        Handle(std::unique_ptr<platform::FileHandle> h, unsigned& n) : inner(std::move(h)), count(n) {}
        platform::IoStatus read_at(std::uint64_t o, void* b, std::size_t l) override { return inner->read_at(o, b, l); }
        platform::IoStatus write_at(std::uint64_t o, const void* b, std::size_t l) override {
            return inner->write_at(o, b, l);
        }
        platform::IoStatus size(std::uint64_t& out) override { return inner->size(out); }
        platform::IoStatus truncate(std::uint64_t l) override { return inner->truncate(l); }
        platform::IoStatus sync() override {
            ++count;
            return inner->sync();
        }
        platform::IoStatus sync_data() override {
            ++count;
            return inner->sync_data();
        }
        platform::IoStatus close() override { return inner->close(); }
        std::unique_ptr<platform::FileHandle> inner;
        unsigned& count;
    };
};

struct RegistrationSample {
    double ms_per_qso = 0;
    double syncs_per_qso = 0;
};

constexpr int REGISTRATIONS = 200;

// REGISTRATIONS QSOs registered one at a time into the log, each committed as "at every update"
// does, in a child process (the log keeps them: the next run's figures count them too).
RegistrationSample register_qsos(const std::string& home, const std::string& stem) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        SyncCountingVfs vfs;
        platform::ScopedVfs scope(vfs);
        IndexSlots slots;
        LogFiles files;
        files.index_set = &slots;
        RegistrationSample s{};
        const std::string base = home + "/" + stem;
        if (dbf_open(base + ".DBS", files.qso) == err::OK &&
            companion_open(base + ".DBR", files.companion) == err::OK &&
            ndx_open(base + ".DX0", slots.slot[SLOT_QSO_CALLS]) == err::OK &&
            ndx_open(base + ".DX1", slots.slot[SLOT_QSO_CODE]) == err::OK) {
            const auto qsos = synthetic::generate_qsos(REGISTRATIONS, 4711);
            vfs.syncs = 0;
            const double t0 = now_seconds();
            for (const auto& q : qsos) {
                QsoRecord rec = q.record;
                store_new_qso(files, rec, q.entry, true);
            }
            const double t1 = now_seconds();
            s = {(t1 - t0) * 1000.0 / REGISTRATIONS, static_cast<double>(vfs.syncs) / REGISTRATIONS};
            index_slots_close(slots);
            companion_close(files.companion);
            dbf_close(files.qso);
        }
        [[maybe_unused]] auto w = write(fds[1], &s, sizeof s);
        _exit(0);
    }
    close(fds[1]);
    RegistrationSample s{};
    [[maybe_unused]] auto r = read(fds[0], &s, sizeof s);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return s;
}

// One figure of one job at one size, with the anchor measured in the same run.
struct Row {
    std::string work;
    double value = 0, mb = 0;
    std::string unit;
    std::string anchor;
    double anchor_value = 0, anchor_mb = 0;
};
// Every size's rows, for the growth table at the end.
std::vector<std::pair<std::size_t, std::vector<Row>>> all_rows;

const char* const PEER_ANCHOR = "adif-parser-ts reading the same file (node, whole process)";

const char* SQL_COLUMNS =
    "create table qso(calls text, potbl text, code text, gl text, freq text, mode text, name text, "
    "route text, send text, rcv text, date text, time text, his text, my text, qth text, rmks1 text, "
    "rmks2 text);\n";

std::string write_file(const std::string& path, const std::string& text) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    return path;
}

std::string folder_for(const Options& o, std::size_t n) {
    std::string base = o.keep.empty() ? std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") : o.keep;
    return base + "/tarnik-e2e-" + std::to_string(n);
}

void run_size(const Options& opt, std::size_t n) {
    const std::string home = folder_for(opt, n);
    const int runs = n >= 3000000 && !opt.adif_only && !opt.runs_given ? 1 : opt.runs;
    run_command({"rm", "-rf", home});
    ::mkdir(home.c_str(), 0700);
    if (!opt.from.empty()) {
        const std::string source = opt.from + "/tarnik-e2e-" + std::to_string(n);
        std::fprintf(stderr, "%zu QSOs: copying the log from %s ...\n", n, source.c_str());
        run_command({"sh", "-c", "cp \"$0\"/TARNIK.* \"$1\"/", source, home});
    } else {
        std::fprintf(stderr, "%zu QSOs: writing the log in %s ...\n", n, home.c_str());
        if (settings_create_default(home + "/TARNIK.SET") != err::OK ||
            synthetic::write_master(home, 40, 7) != err::OK || synthetic::write_log(home, n, 20240601) != err::OK) {
            std::fprintf(stderr, "cannot write the log\n");
            std::exit(1);
        }
    }
    launcher.start(home);  // builds the five indexes, ends cleanly
    const std::string bin = TARNIK_BINARY;
    const std::string check = TARNIK_CHECK_BINARY;
    const std::string adif = TARNIK_ADIF_BINARY;
    const std::string text = home + "/EXPORT.TXT";
    const std::string tsv = home + "/EXPORT.TSV";
    const std::string db = home + "/log.sqlite";
    run_command({bin, "-y", "-t", home + "/TARNIK.DBS", text});  // -y: a kept folder holds the last run's files
    write_tsv(text, tsv);
    const std::string import_sql = write_file(
        home + "/import.sql", std::string(SQL_COLUMNS) + ".mode tabs\n.import " + tsv +
                                  " qso\ncreate index qso_calls on qso(calls);\ncreate index qso_code on qso(code);\n");
    const std::string select_sql =
        write_file(home + "/select.sql", ".mode tabs\n.output " + home + "/SQL.TXT\nselect * from qso;\n");
    const std::string files_once = home + "/TARNIK.DBS " + home + "/TARNIK.DBR " + home + "/TARNIK.DX0 " + home +
                                   "/TARNIK.DX1 " + home + "/TARNIK.MST";

    const std::string headers_once = "for f in " + files_once + "; do head -c 512 $f; done >/dev/null";
    const std::string order_sql = write_file(
        home + "/order.sql", ".mode tabs\n.output " + home + "/SQL_N.TXT\nselect * from qso order by calls;\n");
    auto sqlite_inserts = [&](const char* pragmas) {
        std::string sql = pragmas;
        sql += "create table if not exists reg(calls text, code text, date text, time text, qth text);\n";
        for (int i = 0; i < REGISTRATIONS; ++i)
            sql += "insert into reg values('JA" + std::to_string(i) + "', '100105', '240601', '1230', 'Tokyo');\n";
        return write_file(home + "/reg_" + std::to_string(std::strlen(pragmas)) + ".sql", sql);
    };
    const std::string reg_full = sqlite_inserts("pragma journal_mode=delete;\npragma synchronous=full;\n");
    const std::string reg_wal = sqlite_inserts("pragma journal_mode=wal;\npragma synchronous=full;\n");
    const std::string adi = home + "/EXPORT.ADI";
    const bool peer = !opt.adif_parser.empty();
    const std::string parser_js = write_file(home + "/parse_adi.js", ADIF_PARSER_SCRIPT);
    const std::string parsed_count = home + "/ADI_COUNT.TXT";
    // adif-parser-ts on the file the export wrote, with a look at the count it read.
    auto parse_with_peer = [&] {
        const Sample s = run_command({"node", parser_js, adi, opt.adif_parser}, parsed_count);
        std::FILE* f = std::fopen(parsed_count.c_str(), "rb");
        unsigned long read = 0;
        if (!f || std::fscanf(f, "%lu", &read) != 1 || read != n)
            std::fprintf(stderr, "adif-parser-ts read %lu records of %zu\n", read, n);
        if (f) std::fclose(f);
        return s;
    };

    // One list of samples per figure; each run adds one to each.
    struct Job {
        const char* work;
        const char* unit;
        const char* anchor;
        std::vector<Sample> ours, theirs;
    };
    std::vector<Job> jobs = {
        {"Start-up to the main menu, after a clean exit", "s", "reading the files' headers", {}, {}},
        {"Start-up to the main menu, after a crash", "s", "reading the files once", {}, {}},
        {"Start-up of `tarnik` on a pseudo-terminal, after a clean exit", "s", "reading the files' headers", {}, {}},
        {"Start-up of `tarnik` on a pseudo-terminal, after a crash", "s", "reading the files once", {}, {}},
        {"`-s` import (indexes rebuilt)", "s", "sqlite3 `.import` + two CREATE INDEX", {}, {}},
        {"`-t` export", "s", "sqlite3 select to a file", {}, {}},
        {"`-n` export in call-sign order", "s", "GNU sort -s (one thread)", {}, {}},
        {"`-n` export in call-sign order (against SQLite)", "s", "sqlite3 `order by calls` to a file", {}, {}},
        {"`tarnik_adif export`", "s", "`-t` export", {}, {}},
        {"`tarnik_adif import` (indexes rebuilt)", "s", "`-s` import", {}, {}},
        {"`tarnik_adif import` (against adif-parser-ts)", "s", PEER_ANCHOR, {}, {}},
        {"`tarnik_check`", "s", "`pragma integrity_check`", {}, {}},
        {"One QSO registered durably", "ms", "sqlite3 insert, synchronous=full, rollback journal", {}, {}},
        {"One QSO registered durably (against WAL)", "ms", "sqlite3 insert, synchronous=full, WAL", {}, {}},
    };
    if (opt.adif_only)
        jobs = {{"`tarnik_adif export`", "s", "`-t` export", {}, {}},
                {"`tarnik_adif import` (indexes rebuilt)", "s", "`-s` import", {}, {}},
                {"`tarnik_adif import` (against adif-parser-ts)", "s", PEER_ANCHOR, {}, {}}};
    // Without node or the package the row against it is left out (and said so under the table).
    if (!peer)
        jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                                  [](const Job& j) { return std::strcmp(j.anchor, PEER_ANCHOR) == 0; }),
                   jobs.end());
    std::vector<double> rss, sql_rss, syncs;
    auto fresh_table = [&](const std::string& stem) {
        const std::string t2 = home + "/" + stem + ".DBS";
        run_command(
            {"rm", "-f", t2, home + "/" + stem + ".DBR", home + "/" + stem + ".DX0", home + "/" + stem + ".DX1"});
        run_command({bin, "-c", t2});
        build_index(t2, "CALLS", home + "/" + stem + ".DX0");
        build_index(t2, "CODE", home + "/" + stem + ".DX1");
        return t2;
    };
    for (int r = -1; r < runs; ++r) {  // run -1 warms the page cache and is not counted
        const bool count = r >= 0;
        std::fprintf(stderr, "  run %d of %d\n", r + 1, runs);
        if (opt.adif_only) {
            const Sample s_imp = run_command({bin, "-s", text, fresh_table("IMP")});
            const Sample s_t = run_command({bin, "-y", "-t", home + "/TARNIK.DBS", home + "/OUT_T.TXT"});
            run_command({"rm", "-f", adi});
            const Sample s_adi_out = run_command({adif, "export", home + "/TARNIK.DBS", adi});
            const Sample s_adi_in = run_command({adif, "import", adi, fresh_table("ADI")});
            const Sample s_peer = peer ? parse_with_peer() : Sample{};
            if (!count) continue;
            jobs[0].ours.push_back(s_adi_out);
            jobs[0].theirs.push_back(s_t);
            jobs[1].ours.push_back(s_adi_in);
            jobs[1].theirs.push_back(s_imp);
            if (peer) {
                jobs[2].ours.push_back(s_adi_in);
                jobs[2].theirs.push_back(s_peer);
            }
            continue;
        }
        // Start-up after a clean exit (the previous start ended cleanly), then after a crash.
        // Each start ends cleanly; the crash is made by taking the clean-exit state away.
        const StartUpSample a = launcher.start(home);
        const StartUpSample pty_a = launcher.start_on_pty(home);
        const Sample heads = run_command({"sh", "-c", headers_once});
        std::remove((home + "/TARNIK.CLN").c_str());
        const StartUpSample b = launcher.start(home);
        std::remove((home + "/TARNIK.CLN").c_str());
        const StartUpSample pty_b = launcher.start_on_pty(home);
        const Sample once = run_command({"sh", "-c", "cat " + files_once + " >/dev/null"});
        // Import: a fresh table with its two indexes, which the import rebuilds.
        const Sample s_imp = run_command({bin, "-s", text, fresh_table("IMP")});
        run_command({"rm", "-f", db});
        const Sample s_imp_sql = run_command({"sqlite3", db}, "/dev/null", import_sql);
        const Sample s_cnt = run_command({"sqlite3", db, "select count(*) from qso;"});
        const Sample s_t = run_command({bin, "-y", "-t", home + "/TARNIK.DBS", home + "/OUT_T.TXT"});
        const Sample s_t_sql = run_command({"sqlite3", db}, "/dev/null", select_sql);
        const Sample s_n =
            run_command({bin, "-y", "-n", home + "/TARNIK.DBS", home + "/TARNIK.DX0", home + "/OUT_N.TXT"});
        const Sample s_sort = run_command(
            {"env", "LC_ALL=C", "sort", "-s", "--parallel=1", "-S", "1G", "-k1.1,1.7", text}, home + "/SORTED.TXT");
        const Sample s_n_sql = run_command({"sqlite3", db}, "/dev/null", order_sql);
        run_command({"rm", "-f", adi});
        const Sample s_adi_out = run_command({adif, "export", home + "/TARNIK.DBS", adi});
        const Sample s_adi_in = run_command({adif, "import", adi, fresh_table("ADI")});
        const Sample s_peer = peer ? parse_with_peer() : Sample{};
        const Sample s_chk = run_command({check, home});
        const Sample s_int = run_command({"sqlite3", db, "pragma integrity_check;"});
        const RegistrationSample reg = register_qsos(home, "IMP");
        run_command({"rm", "-f", home + "/reg.sqlite", home + "/reg.sqlite-wal", home + "/reg.sqlite-shm"});
        const Sample s_reg_full = run_command({"sqlite3", home + "/reg.sqlite"}, "/dev/null", reg_full);
        run_command({"rm", "-f", home + "/reg.sqlite"});
        const Sample s_reg_wal = run_command({"sqlite3", home + "/reg.sqlite"}, "/dev/null", reg_wal);
        if (!count) continue;
        const Sample per_qso{reg.ms_per_qso, 0};
        const Sample full_per_qso{s_reg_full.seconds * 1000.0 / REGISTRATIONS, s_reg_full.mb};
        const Sample wal_per_qso{s_reg_wal.seconds * 1000.0 / REGISTRATIONS, s_reg_wal.mb};
        std::vector<std::array<Sample, 2>> pairs = {{{{a.seconds, a.rss_mb}, heads}},
                                                    {{{b.seconds, b.rss_mb}, once}},
                                                    {{{pty_a.seconds, pty_a.rss_mb}, heads}},
                                                    {{{pty_b.seconds, pty_b.rss_mb}, once}},
                                                    {{s_imp, s_imp_sql}},
                                                    {{s_t, s_t_sql}},
                                                    {{s_n, s_sort}},
                                                    {{s_n, s_n_sql}},
                                                    {{s_adi_out, s_t}},
                                                    {{s_adi_in, s_imp}},
                                                    {{s_adi_in, s_peer}},
                                                    {{s_chk, s_int}},
                                                    {{per_qso, full_per_qso}},
                                                    {{per_qso, wal_per_qso}}};
        if (!peer) pairs.erase(pairs.begin() + 10);
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            jobs[j].ours.push_back(pairs[j][0]);
            jobs[j].theirs.push_back(pairs[j][1]);
        }
        rss.push_back(a.rss_mb);
        sql_rss.push_back(s_cnt.mb);
        syncs.push_back(reg.syncs_per_qso);
    }
    auto median_of = [](const std::vector<Sample>& v, double Sample::*field) {
        std::vector<double> x;
        for (const Sample& s : v) x.push_back(s.*field);
        return median(x);
    };
    std::vector<Row> rows;
    for (const Job& j : jobs)
        rows.push_back({j.work, median_of(j.ours, &Sample::seconds), median_of(j.ours, &Sample::mb), j.unit, j.anchor,
                        median_of(j.theirs, &Sample::seconds), median_of(j.theirs, &Sample::mb)});
    std::printf("\n### %zu QSOs (median of %d)\n\n", n, runs);
    std::printf(
        "| Work | TARNIK | peak RSS | Anchor in the same run | anchor | anchor's RSS | Ratio |\n"
        "|---|---|---|---|---|---|---|\n");
    for (const Row& w : rows) {
        char ours_mb[32] = "-", theirs_mb[32] = "-";
        if (w.mb > 0) std::snprintf(ours_mb, sizeof ours_mb, "%.1f MB", w.mb);
        if (w.anchor_mb > 0) std::snprintf(theirs_mb, sizeof theirs_mb, "%.1f MB", w.anchor_mb);
        std::printf("| %s | %.3f %s | %s | %s | %.3f %s | %s | %.2fx |\n", w.work.c_str(), w.value, w.unit.c_str(),
                    ours_mb, w.anchor.c_str(), w.anchor_value, w.unit.c_str(), theirs_mb,
                    w.anchor_value > 0 ? w.value / w.anchor_value : 0);
    }
    if (!opt.adif_only) {
        std::printf("| Waits for the disk per registered QSO | %.1f | | | | | |\n", median(syncs));
        std::printf("| Resident memory after start-up | %.1f MB | | sqlite3 `select count(*)` | %.1f MB | | %.2fx |\n",
                    median(rss), median(sql_rss), median(sql_rss) > 0 ? median(rss) / median(sql_rss) : 0);
    }
    if (!peer) std::printf("\nadif-parser-ts was not run: %s.\n", opt.no_adif_parser.c_str());
    std::fflush(stdout);
    all_rows.push_back({n, rows});
    if (opt.keep.empty()) run_command({"rm", "-rf", home});
}

// Each job's time from one size to the next, against the growth of the log: a job that grows
// more than 1.1 times as fast as the log is marked.
void print_growth() {
    if (all_rows.size() < 2) return;
    std::printf("\n### Growth\n\n| Work |");
    for (const auto& [n, rows] : all_rows) std::printf(" %zu |", n);
    for (std::size_t i = 1; i < all_rows.size(); ++i)
        std::printf(" %zu to %zu |", all_rows[i - 1].first, all_rows[i].first);
    std::printf("\n|---|");
    for (std::size_t i = 0; i < all_rows.size() * 2 - 1; ++i) std::printf("---|");
    std::printf("\n");
    for (std::size_t j = 0; j < all_rows[0].second.size(); ++j) {
        std::printf("| %s |", all_rows[0].second[j].work.c_str());
        for (const auto& [n, rows] : all_rows) std::printf(" %.3f %s |", rows[j].value, rows[j].unit.c_str());
        for (std::size_t i = 1; i < all_rows.size(); ++i) {
            const double was = all_rows[i - 1].second[j].value, now = all_rows[i].second[j].value;
            const double log_growth =
                static_cast<double>(all_rows[i].first) / static_cast<double>(all_rows[i - 1].first);
            const double g = was > 0 ? now / was : 0;
            std::printf(" x%.1f%s |", g, g > log_growth * 1.1 ? " (faster than the log)" : "");
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    launcher.start();
    Options opt;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--3m") {
            opt.sizes.push_back(3000000);
        } else if (a == "--runs" && i + 1 < argc) {
            opt.runs = std::max(1, std::atoi(argv[++i]));
            opt.runs_given = true;
        } else if (a == "--sizes" && i + 1 < argc) {
            opt.sizes.clear();
            for (char* p = std::strtok(argv[++i], ","); p; p = std::strtok(nullptr, ","))
                opt.sizes.push_back(std::strtoul(p, nullptr, 10));
        } else if (a == "--adif") {
            opt.adif_only = true;
        } else if (a == "--keep" && i + 1 < argc) {
            opt.keep = argv[++i];
        } else if (a == "--from" && i + 1 < argc) {
            opt.from = argv[++i];
        } else if (a == "--start" && i + 1 < argc) {
            // One start on a folder kept by --keep (for a profiler), in this process.
            const std::string home = argv[++i];
            const StartUpSample p = pty_start_up(home);  // first, while this process is small
            const StartUpSample s = start_up(home);
            std::printf("start-up %.3f s, %.1f MB; tarnik on a pseudo-terminal %.3f s, %.1f MB\n", s.seconds, s.rss_mb,
                        p.seconds, p.rss_mb);
            return 0;
        } else {
            std::fprintf(
                stderr,
                "usage: tarnik_end_to_end [--3m] [--adif] [--runs N] [--sizes N,N...] [--keep DIR] [--from DIR] | "
                "--start DIR\n");
            return 2;
        }
    }
    const std::string module = std::string(TARNIK_SOURCE_DIR) + "/build/npm/node_modules/adif-parser-ts";
    struct stat st {};
    if (std::system("command -v node >/dev/null 2>&1") != 0) opt.no_adif_parser = "node is not installed";
    else if (::stat(module.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        opt.no_adif_parser = "no " + module + " (scripts/install-deps puts it there)";
    else opt.adif_parser = module;
    for (std::size_t n : opt.sizes) run_size(opt, n);
    print_growth();
    return 0;
}
