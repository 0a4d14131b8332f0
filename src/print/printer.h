// The printer as every list and label of the system sees it: the family's byte stream for a
// Shift-JIS text (printer_write_text), a rule (printer_rule), single bytes (printer_byte) and
// the ready check the operator can leave with ESC (printer_ready_wait).
//
// Printer types: 0 FM series, 1 PC-PR series (the same bytes as 0), 2 ESC/P series.
// Print modes: -5 raw, 0-9 character modes (1 the ordinary one), 10-80 enlarged characters.
// Texts are counted byte strings: a NUL or an ESC parameter of 0 is carried like any byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarnik {

constexpr int PRINTER_FM = 0;
constexpr int PRINTER_PC_PR = 1;
constexpr int PRINTER_ESCP = 2;
constexpr int PRINT_MODE_RAW = -5;
constexpr int PRINT_MODE_NORMAL = 1;

// Where the bytes go (a spooled job, a test's buffer). ready() is the status the ready check
// asks; put() takes bytes the printer has accepted.
class PrinterPort {
public:
    virtual ~PrinterPort() = default;
    virtual bool ready() = 0;
    virtual void put(std::string_view bytes) = 0;
    // The bytes so far complete one piece of paper's worth (a pair of labels whose right one
    // begins at split_column): a sheet of labels gives each its own cell.
    virtual void end_piece(int split_column) { (void)split_column; }
};

struct Printer {
    PrinterPort& port;
    int type = PRINTER_ESCP;
    bool escp() const { return type == PRINTER_ESCP; }
};

// The bytes printer_write_text sends, for tests and for callers that collect them.
std::string printer_text_bytes(int type, int mode, std::string_view text);
std::string printer_rule_bytes(int type, int n);

void printer_write_text(Printer& p, int mode, std::string_view text);
// ESC "M" (ESC/P) or ESC "E" (FM/PC-PR), then n rule bytes 0xE0.
void printer_rule(Printer& p, int n);
// One byte (CR, LF, FF); returns the printer status (0: taken).
int printer_byte(Printer& p, std::uint8_t byte);
// Waits until the printer is ready, showing the not-ready message on row 25; ESC gives up.
// 0 ready, 1 aborted. Other keys pressed meanwhile are lost.
int printer_ready_wait(Printer& p);

// A port that keeps every byte (tests, and the text of a job being built).
class MemoryPrinterPort final : public PrinterPort {
public:
    bool ready() override { return is_ready; }
    void put(std::string_view bytes) override { data.append(bytes); }
    std::string data;
    bool is_ready = true;
};

}  // namespace tarnik
