/*
 * Passes each printing call on to one spooled job; giving up at the ready check abandons that job,
 * and later checks then fail without asking again.
 */
#include "awards/award_print_job.h"

namespace tarnik {

SpooledAwardPrinter::SpooledAwardPrinter(const PrintSettings& settings)
    : sink_(open_printer_sink(settings)), job_(*sink_), printer_{job_, settings.printer_type} {}

bool SpooledAwardPrinter::ready() {
    if (job_.abandoned()) return false;
    if (printer_ready_wait(printer_) == 0) return true;
    job_.abandon();
    return false;
}

void SpooledAwardPrinter::send_raw(std::string_view bytes) { printer_write_text(printer_, PRINT_MODE_RAW, bytes); }

void SpooledAwardPrinter::print(std::string_view text, int mode) { printer_write_text(printer_, mode, text); }

void SpooledAwardPrinter::rule(int n) { printer_rule(printer_, n); }

bool SpooledAwardPrinter::finish(bool stopped) {
    if (stopped) job_.abandon();
    return finish_print_job(job_);
}

}  // namespace tarnik
