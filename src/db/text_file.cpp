#include "db/text_file.h"

#include <algorithm>
#include <cstring>

namespace tarnik {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t WRITE_CHUNK = 256 * 1024;

// Makes [pos, pos + len) available from the read-ahead as far as the file has it; returns the
// bytes there and sets got (less than len only at the end of the file).
const std::uint8_t* fetch(TextFile& f, std::uint64_t pos, std::size_t len, std::size_t& got, bool& error) {
    error = false;
    const std::uint64_t end = f.rbuf_start + f.rbuf.size();
    // Near the end of the file fewer than len bytes remain, so a buffer known to reach the end
    // also counts as covering. Without that case, each of the last lines would read the file
    // again.
    const bool covered = pos >= f.rbuf_start && (pos + len <= end || (f.rbuf_at_end && pos <= end));
    if (!covered) {
        f.rbuf.resize(std::max(READ_CHUNK, len));
        const auto st = f.file.read_at(pos, f.rbuf.data(), f.rbuf.size());
        if (!st.ok()) {
            f.rbuf.clear();
            error = true;
            got = 0;
            return nullptr;
        }
        f.rbuf_at_end = st.count < f.rbuf.size();
        f.rbuf.resize(st.count);
        f.rbuf_start = pos;
    }
    const std::uint64_t avail = f.rbuf_start + f.rbuf.size() - pos;
    got = static_cast<std::size_t>(std::min<std::uint64_t>(avail, len));
    return f.rbuf.data() + (pos - f.rbuf_start);
}

int write_bytes(TextFile& f, const std::uint8_t* p, std::size_t n) {
    if (!f.is_open()) return -1;
    // wbuf is one unbroken run of bytes that ends at pos. If pos has moved elsewhere, as a read
    // does, the old run must go out before a new one starts.
    if (!f.wbuf.empty() && f.wbuf_start + f.wbuf.size() != f.pos) {
        if (text_flush(f) != 0) return -1;
    }
    if (f.wbuf.empty()) f.wbuf_start = f.pos;
    f.rbuf.clear();
    f.rbuf_at_end = false;
    f.wbuf.insert(f.wbuf.end(), p, p + n);
    f.pos += n;
    if (f.wbuf.size() >= WRITE_CHUNK && text_flush(f) != 0) return -1;
    return 0;
}

}  // namespace

// A mode other than "w" or "r+", null included, opens read-only. The whole state is reset, so
// fixed_width has to be set after opening.
int text_open(TextFile& f, const std::string& path, const char* mode) {
    if (f.is_open()) text_close(f);
    f = TextFile{};
    const std::string m = mode ? mode : "";
    platform::OpenMode om = platform::OpenMode::ReadOnly;
    if (m == "w") om = platform::OpenMode::Create;
    else if (m == "r+") om = platform::OpenMode::ReadWrite;
    int e = 0;
    f.file = platform::File::open(path, om, e);
    return f.file.is_open() ? 0 : -1;
}

int text_read_line(char* buf, std::size_t size, TextFile& f) {
    if (!f.is_open() || size < 3) return -1;
    // fetch looks only at the file and the read-ahead, so pending writes must reach the file
    // first.
    if (!f.wbuf.empty() && text_flush(f) != 0) return -1;
    const std::size_t max = size - 2;
    for (;;) {
        std::size_t got = 0;
        bool error = false;
        const std::uint8_t* p = fetch(f, f.pos, max, got, error);
        if (error || got == 0) return -1;
        std::size_t i = 0;
        for (; i < got; ++i) {
            if (p[i] == 0x1A) return -1;  // the end of the text, even inside a line
            if (p[i] == 0x0D || p[i] == 0x0A) break;
            buf[i] = static_cast<char>(p[i]);
        }
        const bool line_end = i < got;
        const bool cr = line_end && p[i] == 0x0D;
        // CR LF, LF alone and CR alone each end one line (files from DOS, Unix and old Macs);
        // a cut line loses the two bytes after the cut.
        std::size_t step = line_end ? i + 1 : i + 2;
        if (cr) {
            std::size_t more = 0;
            // This call may replace the buffer that p points into, so nothing may read p after it;
            // cr is taken beforehand for that reason. The LF can also lie just beyond the bytes
            // already fetched.
            const std::uint8_t* after = fetch(f, f.pos + i + 1, 1, more, error);
            if (error) return -1;
            if (more == 1 && after[0] == 0x0A) ++step;
        }
        // With size 10, max is 8. A line of exactly 8 bytes stops without seeing its end, and the
        // step of 10 passes its CR LF; in a line of 12 bytes, bytes 9 and 10 are dropped and the
        // next read starts at byte 11.
        f.pos += step;
        if (!f.fixed_width) {
            buf[i] = '\0';
            return 0;
        }
        if (i == 0 && line_end) continue;  // blank lines are skipped
        std::memset(buf + i, ' ', max - i);
        return 0;
    }
}

namespace {

// Blanks the lead byte of every double-byte character whose trail byte is missing. Plain
// ASCII is never a lead byte, so runs of it are passed over eight bytes at a time.
void blank_cut_pairs(std::uint8_t* out, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, out + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (sjis_lead(out[i])) {
            if (i + 1 < n && sjis_trail(out[i + 1])) ++i;  // a whole double-byte character
            else out[i] = ' ';
        }
        ++i;
    }
}

}  // namespace

int text_write_string(const char* s, TextFile& f) {
    const std::size_t n = std::strlen(s);
    std::vector<std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(s),
                                  reinterpret_cast<const std::uint8_t*>(s) + n);
    blank_cut_pairs(out.data(), n);
    if (write_bytes(f, out.data(), out.size()) != 0) return -1;
    return static_cast<int>(n);
}

int text_write_line(TextFile& f, const char* s, std::size_t n) {
    if (!f.is_open()) return -1;
    if (!f.wbuf.empty() && f.wbuf_start + f.wbuf.size() != f.pos) {
        if (text_flush(f) != 0) return -1;
    }
    if (f.wbuf.empty()) {
        f.wbuf_start = f.pos;
        f.wbuf.reserve(WRITE_CHUNK + 512);
    }
    f.rbuf.clear();
    f.rbuf_at_end = false;
    const std::size_t at = f.wbuf.size();
    f.wbuf.insert(f.wbuf.end(), reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n);
    blank_cut_pairs(f.wbuf.data() + at, n);
    f.wbuf.push_back(0x0D);
    f.wbuf.push_back(0x0A);
    f.pos += n + 2;
    if (f.wbuf.size() >= WRITE_CHUNK && text_flush(f) != 0) return -1;
    return 0;
}

int text_write_char(TextFile& f, char c) {
    if (c == '\n') {
        const std::uint8_t crlf[2] = {0x0D, 0x0A};
        return write_bytes(f, crlf, 2);
    }
    const auto b = static_cast<std::uint8_t>(c);
    return write_bytes(f, &b, 1);
}

int text_flush(TextFile& f) {
    if (f.wbuf.empty()) return 0;
    if (!f.is_open()) return -1;
    const auto st = f.file.write_at(f.wbuf_start, f.wbuf.data(), f.wbuf.size());
    f.file.start_writeback(f.wbuf_start, f.wbuf.size());
    f.wbuf.clear();
    if (!st.ok()) f.write_failed = true;
    return st.ok() ? 0 : -1;
}

int text_close(TextFile& f) {
    if (!f.is_open()) return 0;
    int rc = text_flush(f);
    if (!f.file.close().ok()) rc = -1;
    f = TextFile{};
    return rc;
}

}  // namespace tarnik
