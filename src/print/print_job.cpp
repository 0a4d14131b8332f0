/*
 * A spooled job leaves memory here, through the sink chosen by the operator. finish_print_job
 * drives the end of a run: it takes the job's result from PrintJob::finish, which passes the bytes
 * to the sink once, and shows the returned message on row 25. For PDF output the sink replays the
 * bytes through a VirtualPrinter and renders its pages to a temporary file that is then renamed.
 */
#include "print/print_job.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "print/output_file.h"
#include "print/virtual_printer.h"

namespace tarnik {

bool PrintJob::ready() {
    // Only a positive answer is remembered; while the sink is not ready, each call asks it again.
    if (!ready_) ready_ = sink_.ready();
    return ready_;
}

platform::SinkResult PrintJob::finish() {
    if (abandoned_ || data_.empty() || finished_) return {true, ""};
    // Set before delivery, so a failed job is not sent twice; a later call returns ok with an
    // empty message.
    finished_ = true;
    platform::SinkResult r = sink_.deliver(data_);
    data_.clear();
    return r;
}

namespace {

bool ends_with_pdf(const std::string& s) {
    // Without this check, size() - 4 would wrap around for a shorter name.
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".pdf";
}

// A name of its own for each job in the folder: JOB-YYMMDD-HHMMSS.PDF, then -2, -3 ...
std::string next_job_name(const std::string& folder) {
    platform::DateTime t = platform::jst_now();
    char stem[64];
    std::snprintf(stem, sizeof stem, "JOB-%02d%02d%02d-%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string name = folder + "/" + stem + ".PDF";
    // A second job within the same second finds the plain name taken and gets -2, the next one -3.
    for (int k = 2; platform::vfs().exists(name) && k < 10000; ++k) {
        name = folder + "/" + stem + "-" + std::to_string(k) + ".PDF";
    }
    return name;
}

}  // namespace

platform::SinkResult PdfSink::deliver(std::string_view job) {
    std::string path = target_;
    if (!ends_with_pdf(target_)) {
        // An existing folder is fine. mkdir makes one level only, so the parent must already
        // exist.
        if (::mkdir(target_.c_str(), 0777) != 0 && errno != EEXIST) {
            return {false, target_ + ": " + std::strerror(errno)};
        }
        path = next_job_name(target_);
    }
    // The bytes must be read by the family that produced them, hence the printer type kept in the
    // sink.
    VirtualPrinter vp(type_);
    vp.feed(job);
    // Drawn beside the file's place and renamed in when complete.
    std::string temp = sibling_temp_name(path);
    int err = render_pdf(vp.pages(), temp);
    if (err == 0) err = platform::vfs().rename(temp, path);
    if (err != 0) {
        // Removes what a failed rendering or rename left behind; a file already at path stays as
        // it was.
        platform::vfs().remove(temp);
        return {false, path + ": " + std::strerror(err)};
    }
    return {true, path};
}

std::unique_ptr<platform::PrinterSink> make_printer_sink(const platform::SinkChoice& choice, const std::string& home,
                                                         int printer_type) {
    using Kind = platform::SinkChoice::Kind;
    switch (choice.kind) {
        case Kind::File: return std::make_unique<platform::FileSink>(choice.target);
        case Kind::Device: return std::make_unique<platform::DeviceSink>(choice.target);
        case Kind::Lp: return std::make_unique<platform::LpSink>(choice.target);
        case Kind::Pdf: break;
    }
    // Only an empty target falls back to the folder under home; PdfSink itself decides by the
    // ending whether a given target is a file or a folder.
    std::string target = choice.target.empty() ? home + "/" + platform::PRINT_FOLDER : choice.target;
    return std::make_unique<PdfSink>(target, printer_type);
}

namespace {
constexpr std::uint8_t ATTR_JOB_DONE = 0xE1;
constexpr std::uint8_t ATTR_JOB_FAILED = 0xC5;
}  // namespace

bool finish_print_job(PrintJob& job) {
    // Tested first because finish() reports ok for such a job, which would otherwise be announced
    // as printed.
    if (job.abandoned() || job.bytes().empty()) return false;
    platform::SinkResult r = job.finish();
    // 60 cells plus the 16 of either fixed text make 76, which from column 3 still fits an
    // 80-column row.
    std::string where = screen_text_of(r.message, 60);
    clear_row(25);
    if (r.ok) {
        put_textf(3, position_word(25, ATTR_JOB_DONE), "印刷しました → %s", where.c_str());
        return true;
    }
    put_textf(3, position_word(25, ATTR_JOB_FAILED), "印刷できません：%s\a", where.c_str());
    flush_and_read_key();
    clear_row(25);
    return false;
}

}  // namespace tarnik
