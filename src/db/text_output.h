// A text output (a list, a report) written through the system's output file: the lines go to
// a fresh file beside the target, which takes the target's name only when every byte reached
// it. A list that breaks off, or a disk that fills up, leaves the old file whole.
#pragma once

#include "db/text_file.h"
#include "platform/output_file.h"

#include <string>

namespace tarnik {

class TextOutputFile {
public:
    // 0 or errno.
    int open(const std::string& path);
    bool is_open() const { return text.is_open(); }
    // Flushes, and renames the file in when every write succeeded; 0 or errno (the old file
    // then stays).
    int commit();
    void discard();
    const std::string& path() const { return out_.path(); }

    TextFile text;  // what the list writers write to

private:
    platform::OutputFile out_;
};

}  // namespace tarnik
