// Line-oriented text files (CR LF lines, Shift-JIS): the conversions, the backup, the lists and
// the printing read and write them through these operations.
#pragma once

#include "platform/file.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarnik {

// One open text file with its own byte position, shared by reading and writing as a DOS file
// position is. Not open is its own state.
struct TextFile {
    platform::File file;
    std::uint64_t pos = 0;
    bool fixed_width = false;  // text_read_line pads lines with blanks and skips empty ones

    // Read-ahead for text_read_line: bytes [rbuf_start, rbuf_start + rbuf.size()) of the file;
    // rbuf_at_end when they run up to the end of the file.
    std::vector<std::uint8_t> rbuf;
    std::uint64_t rbuf_start = 0;
    bool rbuf_at_end = false;
    // Bytes written but not yet passed to the file, which start at wbuf_start.
    std::vector<std::uint8_t> wbuf;
    std::uint64_t wbuf_start = 0;
    // A write that did not reach the file since it was opened (the bytes are lost).
    bool write_failed = false;

    bool is_open() const { return file.is_open(); }
};

// Mode "w": creates or truncates; "r": opens an existing file read-only; "r+": opens an existing
// file for reading and writing. The position starts at 0. Returns 0, or -1 on failure.
int text_open(TextFile& f, const std::string& path, const char* mode);
// Reads the next line into buf (size S): up to S - 2 bytes, ended by CR LF, LF or CR (each
// ends one line, so no line is ever merged into another); a 0x1A byte ends the file. Plain mode gives a NUL-terminated line; fixed-width
// mode skips empty lines and fills the buffer from the line end up to S - 2 bytes with blanks (no
// NUL). A longer line is cut at S - 2 bytes and the two bytes after the cut are lost.
// Returns 0 with a line, -1 at the end of the file (or on a read error).
int text_read_line(char* buf, std::size_t size, TextFile& f);
// Writes the NUL-terminated string; a Shift-JIS lead byte without a valid trail byte is
// written as a blank. Returns the number of bytes written, -1 on a write error.
int text_write_string(const char* s, TextFile& f);
// Writes n bytes and CR LF, as text_write_string and text_write_char(f, '\n') would (a lead
// byte without a valid trail byte becomes a blank), without an allocation per line.
// Returns 0, -1 on a write error.
int text_write_line(TextFile& f, const char* s, std::size_t n);
// Writes one character; LF becomes CR LF. Returns 0, -1 on a write error.
int text_write_char(TextFile& f, char c);
// Passes buffered writes to the file. Returns 0, -1 on a write error.
int text_flush(TextFile& f);
// Flushes and closes when open. Returns 0, -1 when a buffered write or the close failed.
int text_close(TextFile& f);

// Shift-JIS byte classes.
inline bool sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool sjis_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace tarnik
