// A 100,000-QSO log list: written to a text file through the .CFG engine, compared in the same
// run with the -t text export of the same log; and the same list printed (ESC/P) through the
// virtual printer to PDF, the byte stream and the rendering measured apart.
#include "db/companion_file.h"
#include "db/convert.h"
#include "db/dbf_table.h"
#include "print/log_list.h"
#include "print/log_list_screen.h"
#include "print/output_file.h"
#include "print/virtual_printer.h"
#include "support/synthetic_log.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace tarnik;

namespace {

// Times a fixed log list on two routes, to a text file and to a printer stream turned into PDF,
// with a plain text export of the same log as the yardstick. The first call of folder() builds a
// temporary folder with the log and the list definition, and every benchmark works from it.
// OpenLog opens those files before the timed loop, so opening and parsing are not in the list
// figures. The PDF benchmark takes its input from printed_list(), also before its loop, which
// keeps making the stream and rendering it apart.
constexpr std::size_t LIST_QSOS = 100000;

// The log and a typical definition, once per program, removed at exit.
struct ListFolder {
    std::string path;
    ListFolder() {
        std::string tmpl = std::filesystem::temp_directory_path().string() + "/tarnik-print-bench-XXXXXX";
        // mkdtemp replaces the X's in place, so it needs the writable buffer and the path is taken
        // from it only afterwards.
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a bench folder");
        path = tmpl;
        if (synthetic::write_log(path, LIST_QSOS, 20240601) != 0) throw std::runtime_error("cannot write the log");
        // Binary mode keeps the CR LF pairs as written. The temporary stream closes at the end of
        // the statement, so the definition is complete on disk before it is parsed.
        std::ofstream(path + "/LOGLIST.CFG", std::ios::binary)
            << "1\r\n; a list of 60 QSOs a page\r\nLOG LIST  !D !T\r\n"
               "No.    CALL        DATE     TIME   HIS MY  FREQ MODE CODE   NAME\r\n"
               "B\r\n!n !c  !d !t !h !m !f !M  !j !N12 !Q16\r\nE\r\n-- end of page --\r\n";
    }
    ~ListFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which a destructor
        // must not do.
        std::filesystem::remove_all(path, ec);
    }
    std::string file(const char* name) const { return path + "/" + name; }
};

const ListFolder& folder() {
    static ListFolder f;
    return f;
}

struct OpenLog {
    DbfTable qso;
    CompanionFile companion;
    LogListDefinition def;
    OpenLog() {
        if (dbf_open(folder().file("TARNIK.DBS"), qso) != 0) throw std::runtime_error("open");
        companion_open(folder().file("TARNIK.DBR"), companion);
        parse_log_list_definition(folder().file("LOGLIST.CFG"), def);
    }
    ~OpenLog() {
        dbf_close(qso);
        companion_close(companion);
    }
};

void BM_LogListToTextFile(benchmark::State& state) {
    OpenLog log;
    for (auto _ : state) {
        OutputFile out;
        out.open(folder().file("LOGLST.TXT"));
        LogListEngine engine(log.def, ListTarget{nullptr, {}, &out}, 60);
        ListRangeResult r = list_range(engine, log.qso, log.companion, 1, LIST_QSOS);
        // The commit is inside the measured time. A full run ends with next at 100001, one past
        // the last record; any other value means the list stopped early.
        if (out.commit() != 0 || r.next != LIST_QSOS + 1) state.SkipWithError("list failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LIST_QSOS));
}
BENCHMARK(BM_LogListToTextFile)->Unit(benchmark::kMillisecond);

void BM_TextExportSameLog(benchmark::State& state) {
    ConvertConsole quiet;
    for (auto _ : state) {
        // The export gets only a path, so its time includes opening the table, unlike the list
        // above.
        ConvertOutcome o =
            convert_table_to_text(folder().file("TARNIK.DBS"), folder().file("EXPORT.TXT"), false, "", quiet);
        if (o.end != ConvertEnd::Done) state.SkipWithError("export failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * LIST_QSOS));
}
BENCHMARK(BM_TextExportSameLog)->Unit(benchmark::kMillisecond);

// The printer byte stream of the whole list, ESC/P.
std::string printed_list(OpenLog& log) {
    MemoryPrinterPort port;
    Printer p{port, PRINTER_ESCP};
    LogListEngine engine(log.def, ListTarget{&p, "  ", nullptr}, 60);
    // The ready check needs a console; the port is always ready, so the engine's record part
    // is driven directly here.
    std::vector<std::uint8_t> data(log.qso.data_length());
    for (std::uint32_t n = 1; n <= LIST_QSOS; ++n) {
        dbf_read(log.qso, n, data.data());
        QsoRecord rec;
        qso_unpack(data.data(), rec);
        CompanionEntry texts;
        companion_read(log.companion, rec.ofs, texts);
        LogListRecord r{&rec, &texts, n, {}};
        // Pages hold 60 records, the same figure the engine is given: headers come before records
        // 1, 61, 121 and footers after 60, 120. With 100,000 records the last header precedes
        // record 99,961, and the 40 records of that page end without a footer.
        if ((n - 1) % 60 == 0) engine.emit_header();
        engine.emit_record(r);
        if (n % 60 == 0) engine.emit_footer();
    }
    return port.data;
}

void BM_LogListPrinterStream(benchmark::State& state) {
    OpenLog log;
    std::size_t bytes = 0;
    for (auto _ : state) bytes = printed_list(log).size();
    state.counters["stream_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_LogListPrinterStream)->Unit(benchmark::kMillisecond);

void BM_LogListVirtualPrinterToPdf(benchmark::State& state) {
    OpenLog log;
    const std::string stream = printed_list(log);
    std::size_t pages = 0;
    std::size_t pdf_bytes = 0;
    for (auto _ : state) {
        VirtualPrinter vp(PRINTER_ESCP);
        vp.feed(stream);
        auto sheets = vp.pages();
        pages = sheets.size();
        // Reset in each pass, so the counter shows the size of one PDF and not a sum.
        pdf_bytes = 0;
        // The sink only counts bytes, which keeps disk writes out of the rendering time; returning
        // 0 lets the rendering go on.
        const auto count = [&](std::string_view piece) {
            pdf_bytes += piece.size();
            return 0;
        };
        if (render_pdf(sheets, count) != 0) state.SkipWithError("render failed");
    }
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pdf_MB"] = static_cast<double>(pdf_bytes) / 1e6;
}
BENCHMARK(BM_LogListVirtualPrinterToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
