// Generated station lists for the reference data: V/W text sources and E files in both forms.
// Station i has a call sign whose key grows with i, so lists come out sorted.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace tarnik::reflists {

// Six characters, every one a digit or a letter, in ascending key order of i (step apart).
inline std::string call_for(std::uint64_t i, std::uint64_t step = 7, std::uint64_t start = 400000000) {
    static const char* const DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint64_t v = start + i * step;
    std::string out(6, '0');
    for (int p = 5; p >= 0; --p) {
        out[static_cast<std::size_t>(p)] = DIGITS[v % 36];
        v /= 36;
    }
    return out;
}

inline std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

inline std::string name_for(std::uint64_t i) { return padded("NAME" + std::to_string(i), 12); }
inline std::string code_for(std::uint64_t i) { return padded(std::to_string(1000 + i % 9000), 6); }

inline bool write_bytes(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// A plain E file: the 25-character title and LF, then records of 26 bytes.
inline std::string plain_e_file(std::uint64_t n, const std::string& title = "5E TEST LIST") {
    std::string out = padded(title, 25) + "\n";
    out.reserve(out.size() + 26 * n);
    for (std::uint64_t i = 0; i < n; ++i) out += call_for(i) + name_for(i) + code_for(i) + " \n";
    return out;
}

inline void put_u32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int b = 0; b < 4; ++b) s[at + static_cast<std::size_t>(b)] = static_cast<char>(v >> (8 * b));
}

// A V/W source: title, then station lines "'" call name code QTH remark.
inline std::string text_source(std::uint64_t n, const std::string& title = "3V TEST LIST") {
    std::string out = title + "\r\n";
    for (std::uint64_t i = 0; i < n; ++i)
        out += "'" + call_for(i) + name_for(i) + code_for(i) + padded("QTH" + std::to_string(i), 28) + "REMARK" +
               std::to_string(i) + "\r\n";
    out += "\x1a";
    return out;
}

}  // namespace tarnik::reflists
