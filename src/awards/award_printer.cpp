/*
 * Keeps one process-wide pointer to the printer, null until a caller sets it through the returned
 * reference, and shows a two-second notice.
 */
#include "awards/award_printer.h"

#include "console/keyboard.h"
#include "console/screen.h"

namespace tarnik {

AwardPrinter*& award_printer() {
    static AwardPrinter* p = nullptr;
    return p;
}

const char* const PRINTER_NOT_CONNECTED = " プリンタ出力はまだ使えません（テキストファイル出力を使ってください） \a";

void show_printer_not_connected() {
    clear_row(25);
    put_text(1, position_word(25, 0x45), PRINTER_NOT_CONNECTED);
    pause_seconds(2);
    clear_row(25);
}

}  // namespace tarnik
