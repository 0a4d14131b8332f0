// The definition files of printed output: a QSL card definition (".QSL") loaded, checked and
// printed for a QSO in every printer family, and a log-list definition (".CFG") loaded and
// its lines made for a QSO. Whatever the bytes, the loaders give a definition or a refusal,
// and printing never reads past what was loaded.
#include "targets/fuzz_targets.h"

#include "db/companion_file.h"
#include "db/qso_record.h"
#include "platform/fault_vfs.h"
#include "print/log_list.h"
#include "print/log_list_check.h"
#include "print/printer.h"
#include "qsl/qsl_definition.h"

#include <string_view>

namespace tarnik::fuzz {

namespace {

QsoRecord sample_qso() {
    QsoRecord q = QsoRecord::blank();
    set_field(q.calls, "JA1ZZ0");
    set_field(q.potbl, "KH6");
    set_field(q.qsl, "M  ");
    q.time = time_encode(23, 59, true);
    q.date = date_encode(2003, 13, 31);
    return q;
}

}  // namespace

int definitions(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const QsoRecord q = sample_qso();
    const CompanionEntry texts = companion_build("TOKYO", "$DX %VIA% 1", "@JA9XYZ %");

    QslTemplate t;
    DefinitionProblem problem;
    if (parse_qsl_definition(bytes, t, problem)) {
        BandTextTable bands;
        bands.entry[1].value = "99";
        bands.entry[2].value = "0x";
        QslCardContext c;
        c.qso = &q;
        c.texts = &texts;
        c.number = 4294967295u;
        c.band = &bands.entry[15];
        c.adjustments = &bands;
        c.confirm = true;
        c.comment = std::string(42, 'C');
        for (int type : {PRINTER_FM, PRINTER_ESCP}) {
            MemoryPrinterPort port;
            Printer p{port, type};
            render_qsl_template(p, t, c);
        }
    }

    platform::FaultVfs v;
    platform::ScopedVfs scoped(v);
    v.put("/f/LIST.CFG", std::vector<std::uint8_t>(data, data + size));
    LogListProblem list_problem;
    (void)check_log_list_definition(std::string_view(reinterpret_cast<const char*>(data), size), list_problem);
    LogListDefinition def;
    if (parse_log_list_definition("/f/LIST.CFG", def)) {
        LogListRecord r{&q, &texts, 7, std::string(220, 'F')};
        (void)log_list_record_line(def.record_template, r);
        for (const std::string& line : def.more_record_lines) (void)log_list_record_line(line, r);
        for (const std::string& line : def.header_lines) (void)log_list_page_line(line, platform::DateTime{});
        for (const std::string& line : def.footer_lines) (void)log_list_page_line(line, platform::DateTime{});
        MemoryPrinterPort port;
        Printer p{port, PRINTER_ESCP};
        LogListEngine engine(def, ListTarget{&p, "  ", nullptr}, 1);
        engine.now = [] { return platform::DateTime{}; };
        engine.emit_header();
        engine.emit_record(r);
        engine.emit_footer();
    }
    return 0;
}

}  // namespace tarnik::fuzz
