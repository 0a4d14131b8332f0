/*
 * Delivers a finished print job to memory, a file, a device or a print queue, and reads the
 * operator's choice among such targets. Each deliver() takes the whole job and turns an errno
 * value into a SinkResult line through sink_error_text(). The device and queue sinks share
 * write_all(), which copes with partial writes. choose_sink() looks at the environment first and
 * the home folder's file second, passing the text of either to parse_sink_choice().
 */
#include "platform/printer_sink.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/durable_file.h"
#include "platform/file.h"

extern char** environ;

namespace tarnik::platform {

namespace {

std::string error_text(const std::string& what, int err) { return sink_error_text(what, err); }

// Writes everything, retrying after interruptions; 0 or an errno value.
int write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // A pipe or device may take only part: if 60 of 100 bytes went out, the next round offers
        // the other 40.
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// SIGPIPE is ignored while a job is piped to a program that may end early.
class IgnoreSigpipe {
public:
    // The disposition belongs to the whole process, so the earlier one is saved here and put back
    // by the destructor. While the signal is ignored, writing to a pipe nobody reads fails with
    // EPIPE instead of ending the process.
    IgnoreSigpipe() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        sigemptyset(&ign.sa_mask);
        ::sigaction(SIGPIPE, &ign, &saved_);
    }
    ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }

private:
    struct sigaction saved_ {};
};

}  // namespace

std::string sink_error_text(const std::string& what, int err) {
    if (err == ENOSPC || err == EDQUOT) {
        // A u8 literal has its own character type in C++20, so its bytes are copied one by one
        // into a std::string.
        const std::u8string full = u8"ディスクがいっぱいです";
        return what + ": " + std::string(full.begin(), full.end());
    }
    return what + ": " + std::strerror(err);
}

SinkResult MemorySink::deliver(std::string_view job) {
    if (fail) return {false, "memory sink refused the job"};
    jobs.emplace_back(job);
    return {true, "memory"};
}

SinkResult FileSink::deliver(std::string_view job) {
    DurableReplace out;
    int err = out.begin(path_);
    if (err == 0) {
        const IoStatus s = out.file().write_at(0, job.data(), job.size());
        // A write that fell short without an errno is reported as EIO, so that err cannot stay 0
        // and pass for success. commit() runs only after a complete write.
        err = s.ok() ? out.commit() : (s.err != 0 ? s.err : EIO);
    }
    // Once renamed in, the whole job stands under the name: a folder that could not be synced
    // afterwards is no reason to tell the operator to print it again.
    if (err != 0 && !out.renamed()) return {false, error_text(path_, err)};
    return {true, path_};
}

bool DeviceSink::ready() {
    // O_NONBLOCK keeps this check from hanging on a device that would make open wait; deliver()
    // opens without it, so its writes may block until the device takes the data.
    int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

SinkResult DeviceSink::deliver(std::string_view job) {
    int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return {false, error_text(path_, errno)};
    int err = write_all(fd, job);
    // close can report an error of its own; it counts only when the writing went well, so the
    // first failure is the one shown.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err != 0) return {false, error_text(path_, err)};
    return {true, path_};
}

std::string find_program(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH element means the current directory: "/usr/bin::/bin" is searched as
        // "/usr/bin", "." and "/bin".
        if (dir.empty()) dir = ".";
        std::string candidate = dir + "/" + name;
        struct stat st {};
        // The regular file test is needed because access with X_OK also succeeds on a directory
        // that may be searched.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

bool LpSink::ready() { return !find_program(program_).empty(); }

// Runs the program with the read end of a pipe as its standard input, writes the job into the
// other end, then waits for the exit status. A job counts as delivered only when the program ended
// with 0 and every byte was written.
SinkResult LpSink::deliver(std::string_view job) {
    const std::string program = find_program(program_);
    if (program.empty()) return {false, program_ + ": not found"};
    int pipe_fd[2];
    // With O_CLOEXEC the child does not inherit the write end, which would keep it from ever
    // seeing the end of its input. The copy that dup2 makes on standard input stays open across
    // the exec.
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return {false, error_text("pipe", errno)};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fd[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // The queue name is one argument of its own: no shell ever sees it.
    std::vector<std::string> args = {program_, "-d", queue_, "-o", "raw"};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the spawn is done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Must be in place before the first write and lasts until the function returns.
    IgnoreSigpipe ignore;
    pid_t pid = 0;
    int spawn_err = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fd[0]);
    if (spawn_err != 0) {
        ::close(pipe_fd[1]);
        return {false, error_text(program_, spawn_err)};
    }
    // The parent's read end is already closed here, so a child that ends early gives EPIPE rather
    // than a write that blocks on a full pipe. The write end is closed before waitpid, since the
    // child may read until end of file.
    int write_err = write_all(pipe_fd[1], job);
    ::close(pipe_fd[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {false, error_text(program_, errno)};
    }
    // The exit status is looked at before write_err: a program that refuses the job often breaks
    // the pipe too, and the refusal tells the operator more than the pipe error.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {false, program_ + " -d " + queue_ + ": the queue refused the job"};
    if (write_err != 0) return {false, error_text(program_, write_err)};
    return {true, "lp -d " + queue_};
}

// Trims the ends, then matches a case-sensitive prefix: " lp:LABELS " gives Lp with target
// "LABELS". out is written only on success, so a caller's default survives text that does not
// parse.
bool parse_sink_choice(std::string_view text, SinkChoice& out) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    struct Prefix {
        const char* name;
        SinkChoice::Kind kind;
    };
    static const Prefix prefixes[] = {{"pdf:", SinkChoice::Kind::Pdf},
                                      {"file:", SinkChoice::Kind::File},
                                      {"device:", SinkChoice::Kind::Device},
                                      {"lp:", SinkChoice::Kind::Lp}};
    for (const Prefix& p : prefixes) {
        std::string_view name = p.name;
        if (text.substr(0, name.size()) != name) continue;
        std::string_view target = text.substr(name.size());
        if (target.empty()) return false;
        out.kind = p.kind;
        out.target = std::string(target);
        return true;
    }
    return false;
}

SinkChoice choose_sink(const std::string& home, std::string* error) {
    SinkChoice choice;
    if (const char* env = std::getenv(PRINTER_ENV); env && *env) {
        if (parse_sink_choice(env, choice)) return choice;
        if (error) *error = std::string(PRINTER_ENV) + " is not pdf:, file:, device: or lp:";
        // A bad value in the environment ends the search with the default; the printer file is not
        // consulted. An empty value counts as not set.
        return SinkChoice{};
    }
    std::vector<std::uint8_t> bytes;
    std::string file = home + "/" + PRINTER_CHOICE_FILE;
    // A file that cannot be read leads to the default without a note in error.
    if (read_whole_file(vfs().resolve(file), bytes) == 0) {
        // The first line that is not the paper's ("paper:", read by the virtual printer).
        const std::string all(bytes.begin(), bytes.end());
        for (std::size_t at = 0; at < all.size();) {
            std::size_t end = all.find('\n', at);
            if (end == std::string::npos) end = all.size();
            const std::string text = all.substr(at, end - at);
            // Stepping past the newline also ends the loop on a last line without one, as at then
            // exceeds all.size().
            at = end + 1;
            std::string head = text.substr(0, 6);
            // Only this copy is lowered, so "PAPER:" is passed over as well while the target keeps
            // its case.
            for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            if (head == "paper:") continue;
            if (parse_sink_choice(text, choice)) return choice;
            // The first line that is not a paper line decides, even a blank one; later lines are
            // not tried.
            if (error) *error = file + " is not pdf:, file:, device: or lp:";
            break;
        }
    }
    return SinkChoice{};
}

}  // namespace tarnik::platform
