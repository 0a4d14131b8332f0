// tarnik_master: writes a fresh master file (the JCC, JCG, ward and DXCC codes that come with
// the system) with its three indexes into a given folder or under a given name, for an
// operator who wants the new list beside a master file of their own.
//
//   tarnik_master [--force] [--data FILE] TARGET
//
// TARGET is a folder (the file is then TARNIK.MST there) or a file name (its extension is
// made .MST; the indexes .DX2, .DX3 and .DX4 go beside it). An existing master file is never
// replaced without asking: on a terminal the tool asks y/n; otherwise it refuses unless
// --force is given. A master file beside a log that a running system holds is never written
// (the running system keeps the files it opened). --data takes the codes from an edited copy of the data file instead of
// the built-in list. Exit codes: 0 written, 1 not replaced, 2 usage, 3 failed.
#include "db/master_seed.h"
#include "platform/file.h"
#include "platform/file_lock.h"
#include "platform/plain_terminal.h"
#include "platform/version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using tarnik::SeedMasterPaths;

void say(std::FILE* out, const char8_t* text) { std::fputs(reinterpret_cast<const char*>(text), out); }

// A path as the terminal may show it: no byte of it can act as a control sequence.
std::string shown(const std::string& path) { return tarnik::platform::terminal_safe_name(path); }

void usage() {
    say(stderr,
        u8"使い方: tarnik_master [--force] [--data ファイル] 作成先\n"
        u8"  作成先   フォルダ (その中に TARNIK.MST) またはファイル名 (拡張子は .MST)\n"
        u8"           インデックス .DX2 .DX3 .DX4 も同じ名前で作ります\n"
        u8"  --force  既にあるマスターファイルを確認なしで置き換える\n"
        u8"  --data   組み込みのデータの代わりにこのデータファイル (UTF-8 TSV) を使う\n");
}

bool is_folder(const std::string& path) { return tarnik::platform::vfs().is_directory(path); }

// Asks on the terminal; true only for an answer beginning with y or Y.
bool ask_replace(const std::string& path) {
    std::fprintf(stderr, "%s", shown(path).c_str());
    say(stderr, u8" は既にあります。置き換えますか？ y/n : ");
    std::fflush(stderr);
    char line[64] = {};
    if (!std::fgets(line, sizeof line, stdin)) return false;
    return line[0] == 'y' || line[0] == 'Y';
}

}  // namespace

int main(int argc, char** argv) {
    if (tarnik::asks_for_version(argc, argv)) {
        std::printf("tarnik_master (Kolvo TARNIK) %s\n", tarnik::PROGRAM_VERSION);
        return 0;
    }
    bool force = false;
    std::string data_file;
    std::string target;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force" || arg == "-f") {
            force = true;
        } else if (arg == "--data" && i + 1 < argc) {
            data_file = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (!arg.empty() && arg[0] != '-' && target.empty()) {
            target = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (target.empty()) {
        usage();
        return 2;
    }

    std::string master = is_folder(target) ? target + "/TARNIK.MST" : target;
    SeedMasterPaths paths = tarnik::seed_master_paths(master);
    auto& fs = tarnik::platform::vfs();
    // The running system locks its QSO table, which has the master file's name with .DBS; the
    // lock is held here while the files are written, so that no run starts on them meanwhile.
    const std::string table = paths.master.substr(0, paths.master.size() - 4) + ".DBS";
    tarnik::platform::FileLock lock;
    if (lock.acquire(table) == tarnik::platform::LockResult::HeldElsewhere) {
        std::fprintf(stderr, "%s: ", shown(fs.resolve(table)).c_str());
        say(stderr, u8"ほかの TARNIK が使用中です\n");
        return 1;
    }
    if (fs.exists(paths.master)) {
        const std::string existing = fs.resolve(paths.master);
        if (!force) {
            if (!(::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO))) {
                std::fprintf(stderr, "%s", shown(existing).c_str());
                say(stderr, u8" は既にあります。置き換えるときは --force を付けてください。\n");
                return 1;
            }
            if (!ask_replace(existing)) {
                say(stderr, u8"置き換えませんでした。\n");
                return 1;
            }
        }
    }

    std::string tsv;
    if (!data_file.empty()) {
        std::vector<std::uint8_t> bytes;
        if (tarnik::platform::read_whole_file(data_file, bytes) != 0) {
            std::fprintf(stderr, "%s", shown(data_file).c_str());
            say(stderr, u8" が読めません。\n");
            return 3;
        }
        tsv.assign(bytes.begin(), bytes.end());
    }

    const bool on_terminal = ::isatty(STDERR_FILENO);
    auto progress = [on_terminal](const char* stage, std::uint32_t done, std::uint32_t total) {
        if (!on_terminal) return;
        std::fprintf(stderr, "\r%-28s %6u / %-6u", stage, done, total);
        std::fflush(stderr);
    };
    std::string error;
    const tarnik::ErrorCode code =
        data_file.empty() ? tarnik::create_master_from_tsv(tarnik::embedded_master_tsv(), paths, progress, error)
                          : tarnik::create_master_from_tsv(tsv, paths, progress, error);
    if (on_terminal) std::fputs("\n", stderr);
    if (code != tarnik::err::OK) {
        say(stderr, u8"マスターファイルを作成できませんでした (エラー ");
        std::fprintf(stderr, "%u", static_cast<unsigned>(code));
        if (!error.empty()) std::fprintf(stderr, ": %s", shown(error).c_str());
        say(stderr, u8")\n");
        return 3;
    }
    std::printf("%s", shown(fs.resolve(paths.master)).c_str());
    say(stdout, u8" を作成しました (インデックス .DX2 .DX3 .DX4 も)。\n");
    return 0;
}
