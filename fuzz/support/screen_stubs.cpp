// The console as the fuzz targets see it: no screen and no keyboard. The parsers and printers
// under test reach these only on paths the targets do not take (a definition that does not
// open, the printer's ready check, a question to the operator); should one be reached, the
// operator's answer is ESC.
#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "print/printer.h"

namespace tarnik {

void clear_row(int) {}
void put_text(int, std::uint16_t, std::string_view) {}
KeyCode edit_text(std::uint16_t, std::uint16_t, std::string&) { return KEY_ESC; }
int put_textf(int, std::uint16_t, const char*, ...) { return 0; }
KeyCode flush_and_read_key() { return KEY_ESC; }
KeyCode read_key_translated(int) { return KEY_ESC; }
void pause_seconds(int) {}
int printer_ready_wait(Printer&) { return 1; }

}  // namespace tarnik
