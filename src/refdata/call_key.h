// A call sign (or a six-character JCC/JCG code) packed into 32 bits, and the station a
// reference look-up returns.
//
// Each of the six characters becomes a base-40 digit: blank 0, "0"-"9" 1-10, "A"-"Z" 11-36.
// With digits d0..d5 (d0 the first character) the key is
//   (d0 x 1600 + d1 x 40 + d2) x 65536 + (d3 x 1600 + d4 x 40 + d5),
// so comparing keys as unsigned numbers orders call signs character by character, blanks
// before digits before letters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnik {

using CallKey = std::uint32_t;

// The key of up to six characters (fewer are padded with blanks). Lower-case letters are
// taken as upper case; a control character and everything after it counts as blanks. Any
// other character ("/", ":" to "@", kana ...) would collide with another call sign or spill
// into the next digit: nullopt.
std::optional<CallKey> pack_call_key(std::string_view chars);
// The same, packing every character that is not a digit or a letter as a blank (for files
// whose records must keep their places whatever they hold). `odd` is set when one was met.
CallKey pack_call_key_lenient(std::string_view chars, bool& odd);
// The six characters of a key: digit 0 a blank, 1-10 "0"-"9", 11 and above "A" onwards.
std::string unpack_call_key(CallKey key);

// The 106 characters of a look-up hit (and a NUL):
//   COLUMNS  WIDTH  CONTENT
//   1-6      6      call sign
//   7-18     12     name
//   19-24    6      JCC/JCG code
//   25-52    28     QTH
//   53-106   54     remark
struct ReferenceHit {
    static constexpr std::size_t LENGTH = 106;
    std::array<char, LENGTH + 1> text{};

    ReferenceHit();
    std::string call() const { return std::string(text.data(), 6); }
    std::string name() const { return std::string(text.data() + 6, 12); }
    std::string code() const { return std::string(text.data() + 18, 6); }
    std::string qth() const { return std::string(text.data() + 24, 28); }
    std::string remark() const { return std::string(text.data() + 52, 54); }
    // Writes bytes at a 0-based position (cut at the end of the hit).
    void put(std::size_t at, std::string_view bytes);
    // From the first character below 0x20 on, every character becomes a blank.
    void blank_from_control();
};

}  // namespace tarnik
