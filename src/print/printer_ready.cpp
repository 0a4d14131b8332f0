// The ready check before each record, label or page.
#include "console/keyboard.h"
#include "console/screen.h"
#include "print/printer.h"
#include "console/palette.h"

namespace tarnik {

namespace {
constexpr std::uint8_t ATTR_NOT_READY = palette::YELLOW_REVERSE;
}

int printer_ready_wait(Printer& p) {
    bool shown = false;
    for (;;) {
        KeyCode k = poll_key(shown ? 200 : 0);
        // ESC is tested before the port, so an ESC already waiting on the first pass aborts even
        // when the printer is ready.
        if (k == KEY_ESC) {
            clear_row(25);
            return 1;
        }
        if (p.port.ready()) {
            // Row 25 is cleared even if the message was never shown, so callers must not keep text
            // there.
            clear_row(25);
            return 0;
        }
        if (!shown) {
            put_textf(3, position_word(25, ATTR_NOT_READY), "%-14s%s%-16s", "",
                      "プリンタの準備ができておりません・ＥＳＣで中断", "");
            shown = true;
        }
    }
}

}  // namespace tarnik
