// The records an import refused, written beside its input as ADI ("IN.rejected.adi"), each
// after a line that gives its number in the input and the reason, so that nothing of the input
// is lost: the operator mends them and imports the file again.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/adif_record.h"
#include "platform/durable_file.h"

namespace tarnik::adif {

// "dir/contest.adi" -> "dir/contest.rejected.adi" (or another suffix).
std::string rejects_path(const std::string& input, const char* suffix = ".rejected.adi");

class RejectsFile {
public:
    explicit RejectsFile(std::string input, const char* suffix = ".rejected.adi",
                         const char* title = "records of the import not taken in, each after its reason")
        : input_(std::move(input)), suffix_(suffix), title_(title) {}
    // Adds a refused record (the file is begun with the first one). 0 or errno.
    int add(std::uint64_t number, const std::string& why_utf8, const Record& r);
    // Makes the file durable under its name; nothing when no record was refused. 0 or errno.
    int commit();
    bool used() const { return started_; }
    const std::string& path() const { return path_; }

private:
    int put(const std::string& text);
    std::string input_, path_;
    const char* suffix_;
    const char* title_;
    platform::DurableReplace out_;
    std::uint64_t offset_ = 0;
    bool started_ = false, committed_ = false;
};

}  // namespace tarnik::adif
