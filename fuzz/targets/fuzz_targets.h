// The bodies of the fuzz targets. Each takes one input of any bytes and runs a parser of the
// data files over it through an in-memory file system; nothing it does may crash, hang or
// touch memory it does not own. The libFuzzer programs (fuzz/CMakeLists.txt) call them, and
// so does the normal test suite for every input kept in fuzz/corpus-regressions/<target>/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnik::fuzz {

// A table file: open, read every record, the count repair, pack, close.
int table(const std::uint8_t* data, std::size_t size);
// An index file: open, walk forward and back, seek (text and numeric), insert and delete.
int index(const std::uint8_t* data, std::size_t size);
// A companion file and offsets into it: read, rewrite, append.
int companion(const std::uint8_t* data, std::size_t size);
// Text lines: the QsoTextLine and K3 readers and the line reader of text files.
int text_lines(const std::uint8_t* data, std::size_t size);
// Definition-file text.
int definition(const std::uint8_t* data, std::size_t size);
// The definitions of printed output (QSL cards and log lists): load, check, print
// (fuzz_definitions.cpp).
int definitions(const std::uint8_t* data, std::size_t size);
// The integrity checker on a folder made of the input (table, companion file, index).
int checker(const std::uint8_t* data, std::size_t size);
// ADIF files: the ADI and ADX readers.
int adif(const std::uint8_t* data, std::size_t size);
// WSJT-X's UDP messages: the datagram decoder (fuzz_wsjtx.cpp).
int wsjtx(const std::uint8_t* data, std::size_t size);

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};
const std::vector<Target>& all_targets();

}  // namespace tarnik::fuzz
