// The award lists on the operator's printer: one spooled job per list, handed to the printer
// when the list ends, and nothing printed when the operator left the list with ESC or gave up
// at the ready check.
#pragma once

#include <memory>

#include "awards/award_printer.h"
#include "print/print_job.h"
#include "print/print_settings.h"

namespace tarnik {

class SpooledAwardPrinter final : public AwardPrinter {
public:
    explicit SpooledAwardPrinter(const PrintSettings& settings);
    // The ready check; giving up abandons the job.
    bool ready() override;
    void send_raw(std::string_view bytes) override;
    void print(std::string_view text, int mode) override;
    void rule(int n) override;
    int type() const override { return printer_.type; }
    // Ends the job: abandoned when stopped, otherwise handed over with the file or queue it
    // went to on row 25 (or what went wrong). True when it was printed.
    bool finish(bool stopped);

private:
    std::unique_ptr<platform::PrinterSink> sink_;
    PrintJob job_;
    Printer printer_;
};

}  // namespace tarnik
