#include "print/print_job.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "print/output_file.h"
#include "print/virtual_printer.h"
#include "console/palette.h"

namespace tarnik {

bool PrintJob::ready() {
    // Only a positive answer is remembered; while the sink is not ready, each call asks it again.
    if (!ready_) ready_ = sink_.ready();
    return ready_;
}

platform::SinkResult PrintJob::finish() {
    if (abandoned_ || data_.empty() || finished_) return {true, ""};
    finished_ = true;
    platform::SinkResult r = pieces_.empty() ? sink_.deliver(data_) : sink_.deliver_pieces(data_, pieces_);
    data_.clear();
    pieces_.clear();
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

// Why a job folder is not written into, for the operator (UTF-8).
std::string folder_refusal(const std::string& folder, int err) {
    std::u8string why;
    switch (err) {
        case ELOOP: why = u8"リンクのフォルダには印刷しません"; break;
        case EPERM: why = u8"他のユーザーのフォルダには印刷しません"; break;
        case ENOTDIR: why = u8"フォルダではありません"; break;
        default: return platform::sink_error_text(folder, err);
    }
    return folder + ": " + std::string(why.begin(), why.end());
}

}  // namespace

platform::SinkResult PdfSink::deliver_pieces(std::string_view job, const std::vector<platform::JobPiece>& pieces) {
    std::string path = target_;
    if (!ends_with_pdf(target_)) {
        // The job folder must be this user's own: a link or another user's folder could lead
        // the file anywhere.
        if (const int err = platform::own_folder(target_); err != 0) return {false, folder_refusal(target_, err)};
        // What a job killed half-way left there under its work name goes with the next job.
        platform::clean_stale_work_files(target_);
        path = next_job_name(target_);
    }
    const PaperJob printed = print_on_paper(type_, job, pieces, paper_);
    // Drawn into a fresh file of this user beside the file's place (created exclusively, never
    // through a link) and renamed in when complete.
    platform::DurableReplace out;
    int err = out.begin(path, true);
    if (err == 0) {
        std::uint64_t offset = 0;
        err = render_pdf(printed.pages, printed.layout, [&](std::string_view bytes) {
            const platform::IoStatus st = out.file().write_at(offset, bytes.data(), bytes.size());
            offset += bytes.size();
            return st.err;
        });
    }
    if (err == 0) err = out.commit();
    // Renamed in, the whole PDF stands under its name even when the folder could not be synced
    // afterwards: the job counts as printed.
    if (err != 0 && !out.renamed()) return {false, platform::sink_error_text(path, err)};
    return {true, path, static_cast<int>(printed.layout.sheets.size())};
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
    std::string target = choice.target.empty() ? home + "/" + platform::PRINT_FOLDER : choice.target;
    return std::make_unique<PdfSink>(target, printer_type, choose_paper(home));
}

namespace {
constexpr std::uint8_t ATTR_JOB_DONE = palette::WHITE;
constexpr std::uint8_t ATTR_JOB_FAILED = palette::YELLOW_REVERSE;
}  // namespace

bool finish_print_job(PrintJob& job) {
    if (job.abandoned() || job.bytes().empty()) return false;
    platform::SinkResult r = job.finish();
    std::string where = screen_text_of(r.message, 60);
    clear_row(25);
    if (r.ok) {
        if (r.sheets > 0) {
            put_textf(3, position_word(25, ATTR_JOB_DONE), "印刷しました（%d枚）→ %s", r.sheets,
                      screen_text_of(r.message, 52).c_str());
        } else {
            put_textf(3, position_word(25, ATTR_JOB_DONE), "印刷しました → %s", where.c_str());
        }
        return true;
    }
    put_textf(3, position_word(25, ATTR_JOB_FAILED), "印刷できません：%s\a", where.c_str());
    flush_and_read_key();
    clear_row(25);
    return false;
}

}  // namespace tarnik
