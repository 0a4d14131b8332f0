// The form of the QSO being typed or corrected. Its byte layout is an interface: log-list
// definition files address it by offset and option -i publishes it to a cooperating program.
// Every field is fixed-width text padded with blanks and followed by a NUL.
//
//   OFFSET  WIDTH  FIELD      CONTENT
//   0       7      CALLSIGN   call sign, upper case; NUL at 7; bytes 8-10 blanks
//   11      3      IGN        portable suffix (the part after "/")
//   15      6      DATE       yymmdd
//   22      5      TIME       hhmm and the zone letter "J" or "U"
//   28      3      HIS        report given
//   32      3      MY         report received
//   36      7      FREQ       frequency text in MHz
//   44      3      MODE       mode text
//   48      6      CODE       JCC/JCG/ward/town/village or DX code
//   55      6      G·L        grid locator
//   62      12     HIS NAME   operator's name
//   75      1      QSL        QSL route mark
//   77      28     QTH        station location text
//   106     54     REMARKS1
//   161     54     REMARKS2
//   216     1      SEND       QSL-sent mark
//   218     1      RCV        QSL-received mark; its NUL is byte 219
// FREQ and MODE (bytes 36-47) form the band-and-mode of a page and are copied as one unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnik {

constexpr std::size_t ENTRY_FORM_SIZE = 220;

struct EntryFieldSpan {
    std::size_t offset;
    std::size_t width;
};

namespace form {
constexpr EntryFieldSpan CALLSIGN{0, 7};
constexpr EntryFieldSpan IGN{11, 3};
constexpr EntryFieldSpan DATE{15, 6};
constexpr EntryFieldSpan TIME{22, 5};
constexpr EntryFieldSpan HIS{28, 3};
constexpr EntryFieldSpan MY{32, 3};
constexpr EntryFieldSpan FREQ{36, 7};
constexpr EntryFieldSpan MODE{44, 3};
constexpr EntryFieldSpan CODE{48, 6};
constexpr EntryFieldSpan GL{55, 6};
constexpr EntryFieldSpan NAME{62, 12};
constexpr EntryFieldSpan QSL{75, 1};
constexpr EntryFieldSpan QTH{77, 28};
constexpr EntryFieldSpan REMARKS1{106, 54};
constexpr EntryFieldSpan REMARKS2{161, 54};
constexpr EntryFieldSpan SEND{216, 1};
constexpr EntryFieldSpan RCV{218, 1};
constexpr EntryFieldSpan BAND_AND_MODE{36, 12};  // FREQ, its NUL, MODE, its NUL
}  // namespace form

// The 220 bytes of the form. clear() gives the blank form: every field blanks, NUL after each.
struct EntryForm {
    std::array<char, ENTRY_FORM_SIZE> bytes{};

    EntryForm() { clear(); }
    void clear();

    char* field(EntryFieldSpan f) { return bytes.data() + f.offset; }
    const char* field(EntryFieldSpan f) const { return bytes.data() + f.offset; }
    std::string_view text(EntryFieldSpan f) const { return {field(f), f.width}; }
    // Writes the value blank-padded (or cut) to the field's width; the NUL after it stays.
    void set(EntryFieldSpan f, std::string_view value);
    bool is_blank(EntryFieldSpan f) const;
};

}  // namespace tarnik
