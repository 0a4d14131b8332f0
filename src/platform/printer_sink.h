// Where a finished print job goes. The system spools each job (one menu run) in memory and
// hands the whole byte stream to one sink when the run ends; a run abandoned with ESC sends
// nothing.
//
//   SINK        READY WHEN                          DELIVERY
//   memory      always                              kept in memory (tests)
//   file        always                              the bytes replace the file (beside, renamed)
//   device      the device opens for writing        written to the device (/dev/usb/lp0 ...)
//   lp queue    the lp program can be found         piped to lp -d QUEUE -o raw; lp must end 0
//
// The virtual printer (PDF) is a sink of the print library.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnik::platform {

// The outcome of one delivery: ok, and a line for the operator (the file written, or what
// went wrong). Texts are plain ASCII or UTF-8 paths; the screen shows them through its
// own conversion.
struct SinkResult {
    bool ok = false;
    std::string message;
    int sheets = 0;  // the sheets a drawn job takes (0: not known)
};

// The end of one piece of paper's worth in a job (a pair of labels): the byte offset where it
// ends, and the column where its right-hand label begins.
struct JobPiece {
    std::size_t end = 0;
    int split_column = 0;
};

class PrinterSink {
public:
    virtual ~PrinterSink() = default;
    virtual bool ready() = 0;
    virtual SinkResult deliver(std::string_view job) = 0;
    // A sink that lays out paper may use the pieces; the others take the bytes alone.
    virtual SinkResult deliver_pieces(std::string_view job, const std::vector<JobPiece>& pieces) {
        (void)pieces;
        return deliver(job);
    }
};

class MemorySink final : public PrinterSink {
public:
    bool ready() override { return is_ready; }
    SinkResult deliver(std::string_view job) override;
    std::vector<std::string> jobs;
    bool is_ready = true;
    bool fail = false;  // deliver reports a failure and keeps nothing
};

class FileSink final : public PrinterSink {
public:
    explicit FileSink(std::string path) : path_(std::move(path)) {}
    bool ready() override { return true; }
    SinkResult deliver(std::string_view job) override;

private:
    std::string path_;
};

class DeviceSink final : public PrinterSink {
public:
    explicit DeviceSink(std::string path) : path_(std::move(path)) {}
    bool ready() override;
    SinkResult deliver(std::string_view job) override;

private:
    std::string path_;
};

class LpSink final : public PrinterSink {
public:
    // program: the lp command, found through PATH unless it holds a "/".
    explicit LpSink(std::string queue, std::string program = "lp")
        : queue_(std::move(queue)), program_(std::move(program)) {}
    bool ready() override;
    SinkResult deliver(std::string_view job) override;

private:
    std::string queue_;
    std::string program_;
};

// The line that names a failed delivery: "PATH: reason", the reason of a full disk (ENOSPC,
// EDQUOT) said as such in Japanese, others as the system words them (UTF-8).
std::string sink_error_text(const std::string& what, int err);

// Where a program name leads through PATH (or the name itself when it holds a "/"); empty
// when no executable file is found.
std::string find_program(const std::string& name);

// The operator's choice of sink: "pdf:PATH", "file:PATH", "device:PATH" or "lp:QUEUE".
struct SinkChoice {
    enum class Kind { Pdf, File, Device, Lp };
    Kind kind = Kind::Pdf;
    std::string target;  // path or queue name; empty for the default PDF folder
};
// False for text that is none of the four forms (or has an empty target).
bool parse_sink_choice(std::string_view text, SinkChoice& out);

// The printer file of the home folder holds one line in the same form.
constexpr const char* PRINTER_CHOICE_FILE = "TARNIK.PRN";
constexpr const char* PRINTER_ENV = "TARNIK_PRINTER";
// The default folder of the virtual printer's files, in the home folder.
constexpr const char* PRINT_FOLDER = "PRINT";

// TARNIK_PRINTER when set and valid, else the first line of the home folder's printer file
// (a "paper:" line, the virtual printer's paper, is passed over),
// else the virtual printer into the print folder. error gets a note when a choice was
// given but could not be read (the default is taken then).
SinkChoice choose_sink(const std::string& home, std::string* error = nullptr);

}  // namespace tarnik::platform
