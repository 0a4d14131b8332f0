#include "search/log_list_output.h"

#include <memory>

#include "console/keyboard.h"
#include "entry/extension_calls.h"
#include "print/log_list.h"
#include "print/print_job.h"

namespace tarnik {

namespace {

// The settings and the loaded definition, shared by the hooks and the writers they open.
struct LogListState {
    PrintSettings settings;
    LogListDefinition definition;
    bool loaded = false;

    LogListRecord record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts) const {
        LogListRecord r{&rec, &texts, n, {}};
        if (settings.entry_form_image) r.form = settings.entry_form_image(rec, texts);
        return r;
    }
};

// One job for the whole output, whatever number of searches write to it. Giving up at the
// ready check abandons the job: nothing of it is printed.
class PrinterWriter final : public LogListWriter {
public:
    PrinterWriter(std::shared_ptr<const LogListState> state, const WholeCalls* whole)
        : state_(std::move(state)),
          sink_(open_printer_sink(state_->settings)),
          job_(*sink_),
          printer_{job_, state_->settings.printer_type},
          engine_(state_->definition, ListTarget{&printer_, state_->settings.margin(), nullptr, {}},
                  state_->settings.records_per_page()) {
        engine_.whole_calls = whole;
    }

    bool list_record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, long counter) override {
        if (job_.abandoned()) return false;
        if (engine_.list_record_paged(state_->record(n, rec, texts), counter)) {
            job_.abandon();
            return false;
        }
        return true;
    }
    // A sink that fails says so itself (finish_print_job); there is no file to keep. The
    // operation ends here, so where the job went stays in view for a moment.
    bool finish() override {
        if (finish_print_job(job_)) pause_seconds(2);
        return true;
    }

private:
    std::shared_ptr<const LogListState> state_;
    std::unique_ptr<platform::PrinterSink> sink_;
    PrintJob job_;
    Printer printer_;
    LogListEngine engine_;
};

// The file lines of the definition into the caller's text output.
class TextWriter final : public LogListWriter {
public:
    TextWriter(std::shared_ptr<const LogListState> state, TextSink sink, const WholeCalls* whole)
        : state_(std::move(state)),
          sink_(std::move(sink)),
          engine_(state_->definition,
                  ListTarget{nullptr,
                             {},
                             nullptr,
                             [this](std::string_view bytes) {
                                 if (!failed_ && !sink_(bytes)) failed_ = true;
                             }},
                  state_->settings.records_per_page()) {
        engine_.whole_calls = whole;
    }

    bool list_record(std::uint32_t n, const QsoRecord& rec, const CompanionEntry& texts, long counter) override {
        if (failed_) return false;
        engine_.list_record_paged(state_->record(n, rec, texts), counter);
        return !failed_;
    }
    bool finish() override { return !failed_; }

private:
    std::shared_ptr<const LogListState> state_;
    TextSink sink_;
    bool failed_ = false;
    LogListEngine engine_;
};

}  // namespace

LogListHooks log_list_hooks(const PrintSettings& settings) {
    auto state = std::make_shared<LogListState>();
    state->settings = settings;
    LogListHooks hooks;
    hooks.load_definition = [state] {
        state->loaded = load_log_list_definition(log_list_definition_path(state->settings),
                                                 state->settings.definition_stem, state->definition);
        return state->loaded;
    };
    hooks.open = [state](TextSink sink, const WholeCalls* whole) -> std::unique_ptr<LogListWriter> {
        if (!state->loaded) return nullptr;
        if (!sink) return std::make_unique<PrinterWriter>(state, whole);
        return std::make_unique<TextWriter>(state, std::move(sink), whole);
    };
    return hooks;
}

}  // namespace tarnik
