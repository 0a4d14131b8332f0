// One print job: the bytes of one menu run, spooled in memory and handed to the operator's
// sink when the run ends. A run left with ESC abandons the job: nothing reaches the sink.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/printer_sink.h"
#include "print/paper.h"
#include "print/printer.h"

namespace tarnik {

class PrintJob final : public PrinterPort {
public:
    explicit PrintJob(platform::PrinterSink& sink) : sink_(sink) {}
    // The sink's readiness; once ready it stays so for the job (a device is opened once).
    bool ready() override;
    void put(std::string_view bytes) override {
        if (!abandoned_) data_.append(bytes);
    }
    void end_piece(int split_column) override {
        if (!abandoned_) pieces_.push_back({data_.size(), split_column});
    }
    void abandon() {
        abandoned_ = true;
        data_.clear();
    }
    bool abandoned() const { return abandoned_; }
    const std::string& bytes() const { return data_; }
    // Hands the job to the sink. An abandoned or empty job sends nothing and reports ok with
    // an empty message.
    platform::SinkResult finish();

private:
    platform::PrinterSink& sink_;
    std::string data_;
    std::vector<platform::JobPiece> pieces_;
    bool abandoned_ = false;
    bool ready_ = false;
    bool finished_ = false;
};

// The virtual printer as a sink: each job becomes a PDF file. target is a file name ending
// in ".pdf" (replaced by each job) or a folder that receives one new file per job.
class PdfSink final : public platform::PrinterSink {
public:
    PdfSink(std::string target, int printer_type, Paper paper = {})
        : target_(std::move(target)), type_(printer_type), paper_(std::move(paper)) {}
    bool ready() override { return true; }
    platform::SinkResult deliver(std::string_view job) override { return deliver_pieces(job, {}); }
    platform::SinkResult deliver_pieces(std::string_view job, const std::vector<platform::JobPiece>& pieces) override;

private:
    std::string target_;
    int type_;
    Paper paper_;
};

// The sink the operator chose (platform::choose_sink); the default PDF folder is home/PRINT.
std::unique_ptr<platform::PrinterSink> make_printer_sink(const platform::SinkChoice& choice, const std::string& home,
                                                         int printer_type);

// Ends a job on screen: hands it over and shows the file or queue it went to, or what went
// wrong (with the bell, until a key). Returns whether the job was printed.
bool finish_print_job(PrintJob& job);

}  // namespace tarnik
