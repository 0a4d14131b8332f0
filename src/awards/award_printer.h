// The printer outputs of the award lists (menus W and G). The printer layer connects itself
// here; until it does, the screens say so on row 25 and nothing is printed.
#pragma once

#include <string_view>

namespace tarnik {

class AwardPrinter {
public:
    virtual ~AwardPrinter() = default;
    // The ready check; false when the operator gave up.
    virtual bool ready() = 0;
    // Bytes sent as they are (page start, form feed).
    virtual void send_raw(std::string_view bytes) = 0;
    // Text in print mode 0 (narrow) or 1 (normal).
    virtual void print(std::string_view text, int mode) = 0;
    // A rule of n line characters.
    virtual void rule(int n) = 0;
    // The printer family (0 FM, 1 PC-PR, 2 ESC/P).
    virtual int type() const = 0;
};

// The connected printer, or null.
AwardPrinter*& award_printer();

// Row 25 while no printer output exists.
extern const char* const PRINTER_NOT_CONNECTED;
void show_printer_not_connected();

}  // namespace tarnik
