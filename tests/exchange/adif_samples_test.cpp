// Public files of three more kinds (tests/data/adif, sources and licences in its README): a
// satellite log, the same log without header and with type indicators, an ADIF 2 backup with
// frequencies in Hz and empty records, headerless records without a call, and ADX with
// USERDEF/APP fields and characters outside the BMP. Each QSO is taken in (the rejects file
// holds only records without a call or date), and the export gives back the values of the
// file, as an independent reader sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "adif_validator.h"
#include "exchange/adif_files.h"
#include "exchange/adif_log.h"
#include "adif_text_records.h"
#include "support/file_text.h"
#include "support/synthetic_log.h"
#include "support/temp_dir.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

using tarnik::adif::testing::records_of;
using tarnik::adif::testing::upper_text;
using tarnik::adif::testing::write_all;

// Each record of an ADI file as "NAME=value" pairs, sorted and joined by tabs: as our reader
// sees it, and (when adif-parser-ts is installed under build/npm) as it does; false without it.
std::vector<std::string> our_reading(const std::string& adi) {
    std::vector<std::string> out;
    for (const Record& r : records_of(adi)) {
        std::vector<std::string> fields;
        for (const Field& f : r.fields) {
            std::string v;
            for (char c : f.value) v += c == '\n' ? std::string("\\n") : std::string(1, c);
            fields.push_back(f.name + "=" + v);
        }
        std::sort(fields.begin(), fields.end());
        std::string joined;
        for (const std::string& f : fields) joined += (joined.empty() ? "" : "\t") + f;
        out.push_back(joined);
    }
    return out;
}
bool their_reading(const TempDir& dir, const std::string& adi, std::vector<std::string>& out) {
    const std::string module = std::string(TARNIK_SOURCE_DIR) + "/build/npm/node_modules/adif-parser-ts";
    if (std::system(("test -d '" + module + "' && command -v node >/dev/null").c_str()) != 0) return false;
    write_all(
        dir.file("read.js"),
        "const {AdifParser}=require('" + module +
            "');\n"
            "const fs=require('fs');\n"
            "const r=AdifParser.parseAdi(fs.readFileSync(process.argv[2],'latin1')).records;\n"
            "for(const q of r){console.log(Object.entries(q).map(([k,v])=>k.toUpperCase()+'='+v.replace(/\\n/g,'\\\\n')).sort().join('\\t'));}"
            "\n");
    EXPECT_EQ(std::system(("node '" + dir.file("read.js") + "' '" + adi + "' > '" + dir.file("theirs") + "'").c_str()),
              0);
    std::stringstream in(read_whole_file(dir.file("theirs")));
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return true;
}

void expect_valid_adif(const std::string& path) {
    std::size_t n = 0;
    for (const Record& r : records_of(path)) {
        ++n;
        const std::vector<std::string> f = adif_check::faults(r);
        EXPECT_TRUE(f.empty()) << path << " record " << n << ": " << (f.empty() ? "" : f.front());
    }
}

}  // namespace

TEST(AdifSamples, PublicFilesOfThreeMoreKindsComeInWholeAndGoOutWithTheirValues) {
    struct Case {
        const char* file;
        std::uint64_t read, imported, duplicates, refused;
        std::uint64_t freq_outside_band;  // FREQ in Hz: the band is BAND's
        std::uint64_t replaced;           // characters without a Shift-JIS form
        std::vector<const char*> kept;    // fields without a home that come back as they came
    };
    const std::vector<Case> cases = {
        {"sat_csn_5.668.adi", 10, 10, 0, 0, 0, 0, {"PROP_MODE", "SAT_NAME"}},
        {"sat_headerless_typed.adi", 10, 10, 0, 0, 0, 0, {"PROP_MODE", "SAT_NAME"}},
        // Its four empty records are no records: nothing to take in, nothing to refuse.
        {"adif2_backup_hz.adi", 10, 10, 0, 0, 10, 0, {"PROP_MODE", "SAT_NAME"}},
        // Three of its records have no CALL.
        {"pyadif_no_header.adi", 5, 2, 0, 3, 0, 0, {}},
        {"pyadif_goodfile.adx", 2, 2, 0, 0, 0, 0, {}},  // its ö is kept beside
        // Its 𠮷 and 𩸽 are kept beside the record: no character is lost.
        {"adif_305_example_kanji.adx", 2, 2, 0, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        TempDir dir;
        ASSERT_EQ(std::system(("mkdir -p '" + dir.file("into") + "'").c_str()), 0);
        ASSERT_EQ(synthetic::write_log(dir.file("into"), 0, 7), err::OK);
        const std::string name = dir.file(std::string("in_") + c.file);
        write_all(name, read_whole_file(std::string(TARNIK_SOURCE_DIR) + "/tests/data/adif/" + c.file));
        ImportSummary s;
        std::string error;
        ASSERT_TRUE(import_log(name, log_paths(dir.file("into")), s, error)) << error;
        EXPECT_EQ(s.read, c.read);
        EXPECT_EQ(s.imported, c.imported);
        EXPECT_EQ(s.duplicates, c.duplicates);
        EXPECT_EQ(s.refused, c.refused);
        EXPECT_EQ(s.notes.freq_outside_band, c.freq_outside_band);
        EXPECT_EQ(s.notes.replaced_characters, c.replaced);
        // Nothing is lost: a refused record is one without a call or a date.
        for (const auto& [why, count] : s.refusal_counts) {
            EXPECT_TRUE(why == "CALL がありません" || why == "QSO_DATE がありません") << why;
        }
        EXPECT_EQ(s.rejects_file.empty(), c.refused == 0);
        if (c.refused) {
            EXPECT_EQ(records_of(s.rejects_file).size(), c.refused);
            EXPECT_NE(read_whole_file(s.rejects_file).find("<ADIF_VER:5>3.1.6 "), std::string::npos);
        }

        ExportSummary ex;
        ASSERT_TRUE(export_log(log_paths(dir.file("into")), dir.file("out.adi"), 0, 0, ex, error)) << error;
        EXPECT_EQ(ex.exported, c.imported);
        expect_valid_adif(dir.file("out.adi"));
        EXPECT_NE(read_whole_file(dir.file("out.adi")).find("<ADIF_VER:5>3.1.6 "), std::string::npos)
            << "the version of the tables the export is checked against";
        ASSERT_TRUE(export_log(log_paths(dir.file("into")), dir.file("out.adx"), 0, 0, ex, error)) << error;
        expect_valid_adif(dir.file("out.adx"));
        // Every text of the source comes back from the ADX as it came.
        for (const Record& b : records_of(dir.file("out.adx")))
            for (const Record& r : records_of(name))
                if (upper_text(r.get("CALL")) == b.get("CALL") && r.get("QSO_DATE") == b.get("QSO_DATE"))
                    for (const char* f : {"NAME_INTL", "QTH_INTL"})
                        if (!r.get(f).empty()) {
                            EXPECT_EQ(b.get(f), r.get(f)) << f;
                        }
        EXPECT_NE(read_whole_file(dir.file("out.adx")).find("<ADIF_VER>3.1.6</ADIF_VER>"), std::string::npos);

        const std::vector<Record> source = records_of(name), back = records_of(dir.file("out.adi"));
        ASSERT_EQ(back.size(), c.imported);
        for (const Record& b : back) {
            const Record* src = nullptr;
            for (const Record& r : source)
                if (upper_text(r.get("CALL")) == b.get("CALL") && r.get("QSO_DATE") == b.get("QSO_DATE") &&
                    r.get("TIME_ON").substr(0, 4) == b.get("TIME_ON").substr(0, 4))
                    src = &r;
            ASSERT_NE(src, nullptr) << "no source QSO for " << b.get("CALL") << " " << b.get("QSO_DATE");
            SCOPED_TRACE(b.get("CALL"));
            EXPECT_EQ(b.get("BAND"), upper_text(src->get("BAND")));
            EXPECT_EQ(b.get("MODE"), upper_text(src->get("MODE")));
            for (const char* f : {"RST_SENT", "RST_RCVD"})
                if (!src->get(f).empty()) {
                    EXPECT_EQ(b.get(f), src->get(f)) << f;
                }
            if (const std::string g = src->get("GRIDSQUARE"); g.size() == 4 || g.size() == 6) {
                EXPECT_EQ(b.get("GRIDSQUARE"), upper_text(g));
            }
            // FREQ in MHz to the field's 7 characters; one in Hz gives way to BAND.
            if (const std::string f = src->get("FREQ"); f.find('.') != std::string::npos) {
                EXPECT_NEAR(std::atof(b.get("FREQ").c_str()), std::atof(f.c_str()), 0.0001);
            } else {
                EXPECT_EQ(b.find("FREQ"), nullptr) << "FREQ " << f;
            }
            for (const char* f : c.kept) EXPECT_EQ(b.get(f), src->get(f)) << f;
            // A header that begins with a field is the header, not the first QSO's.
            for (const char* f : {"ADIF_VERS", "PROGRAMID", "CREATED_TIMESTAMP"}) EXPECT_EQ(b.find(f), nullptr) << f;
        }

        std::vector<std::string> theirs;
        if (their_reading(dir, dir.file("out.adi"), theirs)) {
            EXPECT_EQ(theirs, our_reading(dir.file("out.adi")));
        }
    }
}
