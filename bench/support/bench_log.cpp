/*
 * The first call makes a temporary folder and writes the synthetic log into it; later calls return
 * the same path, and the folder is deleted at program exit.
 */
#include "support/bench_log.h"

#include "support/synthetic_log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace tarnik::bench {

namespace {

struct Folder {
    std::string path;
    Folder() {
        const char* base = std::getenv("TMPDIR");
        // mkdtemp replaces the six X's in place, so the template must be writable.
        std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tarnik-bench-XXXXXX";
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a bench folder");
        path = tmpl;
        if (synthetic::write_log(path, BENCH_QSOS, BENCH_SEED) != 0) throw std::runtime_error("cannot write the log");
    }
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::string& bench_log_folder() {
    static Folder f;
    return f.path;
}

}  // namespace tarnik::bench
