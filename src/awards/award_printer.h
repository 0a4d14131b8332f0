// The printer as the award lists (menus W and G) see it: the ready check, raw bytes, text in
// a print mode and rules. SpooledAwardPrinter (award_print_job.h) puts it on the operator's
// printer; tests give their own.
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

}  // namespace tarnik
