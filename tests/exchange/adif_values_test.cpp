// The values other programs and the upload services read: dates of every year the record
// holds, bands written the log's way, frequencies in Hz, signed reports, QSL routes and the
// online confirmations, the Japanese award codes, modes, and call signs kept exactly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adif_validator.h"
#include "db/companion_file.h"
#include "db/qso_record.h"
#include "db/qso_text_line.h"
#include "exchange/adif_extension.h"
#include "exchange/qso_adif.h"

using namespace tarnik;
using namespace tarnik::adif;

namespace {

// The base QSO the tests start from: CW on 7.025, dated 1 May 2024. A call over seven characters
// is cut without notice, and a suffix is not split off; a test that wants one sets potbl itself.
QsoRecord qso(const std::string& call = "JA1ABC") {
    QsoRecord r = QsoRecord::blank();
    // Cut or padded to exactly seven characters, so the loop below can fill all six of calls and
    // leave the seventh for ign. "JA1ABC" gives a blank ign, "JA1ABCD" puts the D there.
    std::string seven = call.substr(0, 7);
    seven.resize(7, ' ');
    for (int i = 0; i < 6; ++i) r.calls[static_cast<std::size_t>(i)] = seven[static_cast<std::size_t>(i)];
    r.ign = seven[6];
    r.date = date_encode(2024, 5, 1);
    r.time = time_encode(12, 0, true);
    r.freq = freq_pack("7.025");
    set_field(r.mode, "CW");
    return r;
}

// Exports a QSO and runs the validator over the result, so every test that calls it also checks
// the whole record and not just the fields it names. A fault fails the test without ending it.
// Pass check as false only for a value the validator is known to reject.
Record exported(const QsoRecord& r, const CompanionEntry& texts = {}, ExportNotes* notes_out = nullptr,
                bool check = true) {
    // A new set of notes for every call, so the caller's counts belong to this export alone and
    // are not added to earlier ones.
    ExportNotes notes;
    ExportContext ctx;
    Record out = adif_of_qso(r, texts, ctx, notes);
    if (notes_out) *notes_out = notes;
    if (check)
        for (const std::string& f : adif_check::faults(out)) ADD_FAILURE() << "ADIF fault: " << f;
    return out;
}

// A record of another program: the given fields after a valid CALL, QSO_DATE and TIME_ON.
Record theirs(std::vector<Field> fields, const std::string& call = "JA1ABC") {
    Record r;
    r.add("CALL", call);
    r.add("QSO_DATE", "20240501");
    r.add("TIME_ON", "1200");
    for (Field& f : fields) r.add(f.name, f.value);
    return r;
}

// The outcome of one import. When ok is false, why holds the reason, and the tests then read
// nothing else from it.
struct Imported {
    bool ok = false;
    std::string why;
    QsoRecord rec;
    CompanionEntry texts;
    ImportNotes notes;
};
// The import tests use ImportOptions{true} unless they pass their own. The year test passes
// default options instead, to get its times back in JST.
Imported imported(const Record& r, const ImportOptions& opt = ImportOptions{true}) {
    Imported i;
    i.ok = qso_of_adif(r, opt, i.rec, i.texts, i.why, i.notes);
    return i;
}

// The record's standard fields only, as another program would read them.
Record standard_fields(const Record& r) {
    // Leaving out the APP_ fields makes the round trips rest on the standard fields alone, so a
    // value the program recovers from its own fields cannot hide a wrong standard one.
    Record out;
    for (const Field& f : r.fields)
        if (f.name.rfind("APP_", 0) != 0) out.add(f.name, f.value);
    return out;
}

}  // namespace

TEST(AdifValues, EveryYearTheRecordHoldsExportsItsDateAndComesBack) {
    // All hundred years are run, so a year that is wrongly encoded, exported or read back shows up
    // by itself in the trace.
    for (int year = 1950; year <= 2049; ++year) {
        SCOPED_TRACE(year);
        QsoRecord r = qso();
        r.date = date_encode(year, 9, 26);
        // 01:30 JST less nine hours is 16:30 UTC on the day before, so the 26th must go out as the
        // 25th.
        r.time = time_encode(1, 30, false);  // JST: the day before in UTC
        ExportNotes notes;
        const Record x = exported(r, {}, &notes);
        EXPECT_EQ(x.get("QSO_DATE"), std::to_string(year) + "0925");
        EXPECT_EQ(x.get("TIME_ON"), "1630");
        EXPECT_EQ(notes.dates_blank + notes.dates_impossible, 0u);
        ImportOptions jst;
        const Imported back = imported(standard_fields(x), jst);
        ASSERT_TRUE(back.ok) << back.why;
        // The date and time must match the original record, which proves that the nine hours and
        // the day are put back on import.
        EXPECT_EQ(back.rec.date, r.date);
        EXPECT_EQ(back.rec.time, r.time);
    }
    // New Year's Day of the first year is still the last day of 1949 in UTC.
    QsoRecord first = qso();
    first.date = date_encode(1950, 1, 1);
    // 00:30 JST is 15:30 UTC on the previous day. The exported year is then earlier than any in
    // the loop above, and the validator still accepts it because its limit is 1930.
    first.time = time_encode(0, 30, false);
    EXPECT_EQ(exported(first).get("QSO_DATE"), "19491231");
    EXPECT_EQ(exported(first).get("TIME_ON"), "1530");
}

TEST(AdifValues, ADateThatDoesNotExistIsToldFromNoDate) {
    QsoRecord impossible = qso();
    impossible.date = date_encode(1990, 2, 30);  // the entry screen takes it
    QsoRecord blank = qso();
    // Three zeros stand for no date at all. This must raise dates_blank and leave dates_impossible
    // at zero, the reverse of the record above.
    blank.date = {0, 0, 0};
    ExportNotes a, b;
    // The validator also runs inside exported(), so TIME_ON has to be dropped along with QSO_DATE;
    // a time left alone would be reported as a fault.
    EXPECT_EQ(exported(impossible, {}, &a).find("QSO_DATE"), nullptr);
    EXPECT_EQ(a.dates_impossible, 1u);
    EXPECT_EQ(a.dates_blank, 0u);
    EXPECT_EQ(date_state(impossible), DateState::Impossible);
    EXPECT_EQ(exported(blank, {}, &b).find("QSO_DATE"), nullptr);
    EXPECT_EQ(b.dates_blank, 1u);
    EXPECT_EQ(b.dates_impossible, 0u);
}

TEST(AdifValues, BandsWrittenTheLogsWayAndRealFrequencies) {
    struct Case {
        const char* freq_text;
        const char* band;
        const char* freq;  // "" when FREQ must not be written
    };
    // Short texts such as "7", "24" or "10G" name a band, so BAND is written and FREQ is not.
    // "1200.5" is 23CM to the log but lies below the band's 1240 MHz edge, so its FREQ is left out
    // as well. "4.63" lies in no band and goes out as FREQ alone, and ".137" gains a leading zero.
    const Case cases[] = {
        {"1200", "23CM", ""},
        {"5600", "6CM", ""},
        {"10G", "3CM", ""},
        {"2400", "13CM", ""},
        {"1296.1", "23CM", "1296.1"},
        {"1200.5", "23CM", ""},
        {"7", "40M", ""},
        {"7.025", "40M", "7.025"},
        {"1.9", "160M", ""},
        {"3.5", "80M", ""},
        {"18", "17M", ""},
        {"24", "12M", ""},
        {"10", "30M", ""},
        {"10.125", "30M", "10.125"},
        {"430", "70CM", ""},
        {"144.1", "2M", "144.1"},
        {"5.3515", "60M", "5.3515"},
        {".136", "2190M", ""},
        {".137", "2190M", "0.137"},
        {"50.313", "6M", "50.313"},
        {"4.63", "", "4.63"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freq_text);
        QsoRecord r = qso();
        r.freq = freq_pack(c.freq_text);
        ExportNotes notes;
        const Record x = exported(r, {}, &notes);
        EXPECT_EQ(x.get("BAND"), c.band);
        EXPECT_EQ(x.get("FREQ"), c.freq);
        // An empty expected band means the exporter must count the frequency as one of unknown
        // band.
        EXPECT_EQ(notes.bands_unknown, *c.band ? 0u : 1u);
        // Another program's record of the same QSO comes back on the same band.
        const Imported back = imported(standard_fields(x));
        ASSERT_TRUE(back.ok) << back.why;
        // The bands are compared and not the texts, because a record exported without FREQ can
        // only come back as the text import chooses for its band.
        EXPECT_EQ(band_of_log_text(freq_text(back.rec.freq.data())), c.band);
    }
}

TEST(AdifValues, AFrequencyOutsideItsBandTakesTheBandAndIsCounted) {
    struct Case {
        std::vector<Field> fields;
        const char* stored;  // the frequency text stored, or nullptr when refused
        std::size_t outside;
    };
    // The same 14074000 is stored as "14" when a BAND comes with it and refused when it stands
    // alone, since there is then nothing to fall back on. 14.074 with 40M is outside 7.0 to 7.3,
    // so the band's own text "7" is stored.
    const std::vector<Case> cases = {
        {{{"BAND", "20M"}, {"FREQ", "14074000"}}, "14", 1},  // an ADIF 2 logger's Hz
        {{{"BAND", "20m"}, {"FREQ", "14.074"}}, "14.074", 0},
        {{{"BAND", "40M"}, {"FREQ", "14.074"}}, "7", 1},  // FREQ and BAND disagree: BAND
        {{{"BAND", "23CM"}}, "1200", 0},
        {{{"BAND", "3CM"}}, "10G", 0},
        {{{"FREQ", "1296.2"}}, "1296.2", 0},
        {{{"FREQ", "4.63"}}, "4.63", 0},  // no band holds it, but it fits as it is
        {{{"FREQ", "14074000"}}, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.back().value);
        const Imported i = imported(theirs(c.fields));
        // A refusal must name FREQ in its reason, so that the user can tell which field was at
        // fault.
        if (!c.stored) {
            EXPECT_FALSE(i.ok);
            EXPECT_NE(i.why.find("FREQ"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(i.ok) << i.why;
        std::string f = freq_text(i.rec.freq.data());
        while (!f.empty() && f.back() == ' ') f.pop_back();
        EXPECT_EQ(f, c.stored);
        EXPECT_EQ(i.notes.freq_outside_band, c.outside);
    }
}

TEST(AdifValues, SignedReportsKeepTheirSignThroughAdifAndTheTextLine) {
    struct Case {
        const char* text;
        const char* stored;  // report_text of what is stored, trailing blanks aside
    };
    // The last three cannot be held by the record: they are stored as blank, yet the QSO itself is
    // still imported.
    const Case cases[] = {{"-10", "-10"}, {"+02", "+02"}, {"-5", "-5"}, {"+00", "+00"}, {"-24", "-24"},
                          {"599", "599"}, {"59", "59"},   {"5NN", ""},  {"59+20", ""},  {"-100", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Imported i = imported(theirs({{"RST_SENT", c.text}, {"RST_RCVD", c.text}}));
        ASSERT_TRUE(i.ok) << i.why;
        std::string t = report_text(i.rec.rst.data());
        while (!t.empty() && t.back() == ' ') t.pop_back();
        EXPECT_EQ(t, c.stored);
        // The same report is given as RST_SENT and RST_RCVD, so one that cannot be kept counts
        // twice.
        EXPECT_EQ(i.notes.reports_not_kept, *c.stored ? 0u : 2u) << "a report the record cannot hold is counted";
        const Record x = exported(i.rec);
        EXPECT_EQ(x.get("RST_SENT"), c.stored) << "exported as it came";
        EXPECT_EQ(x.get("RST_RCVD"), c.stored);
        // The text conversion (-t, then -s) gives the same bytes back.
        const TextLineQso line = qso_from_text_line(qso_text_line(i.rec, nullptr));
        // Compares the raw bytes and not the displayed text, so a sign that is stored differently
        // after the conversion is found.
        EXPECT_EQ(line.record.rst, i.rec.rst);
    }
}

TEST(AdifValues, QslRouteCardsAndOnlineConfirmations) {
    struct Export {
        const char* what;
        std::array<char, 3> qsl;  // route, SEND, RCV
        const char* rmks2;
        std::vector<Field> want;        // fields that must be there
        std::vector<const char*> none;  // fields that must not
    };
    // Route J becomes B, while D and M stay as they are; '!' means sent and '*' received. A blank
    // SEND with route J writes none of the sent fields, but route N writes QSL_SENT as N. The
    // manager's call is taken from the word after "@", so "tnx @W1XYZ" gives W1XYZ.
    const std::vector<Export> exports = {
        {"sent by the JARL bureau",
         {'J', '!', ' '},
         "",
         {{"QSL_SENT", "Y"}, {"QSL_SENT_VIA", "B"}, {"QSL_RCVD", "N"}},
         {"QSL_VIA"}},
        {"still due", {'J', ' ', ' '}, "", {}, {"QSL_SENT", "QSL_SENT_VIA", "QSL_VIA"}},
        {"no card (route N)", {'N', ' ', ' '}, "", {{"QSL_SENT", "N"}}, {"QSL_SENT_VIA"}},
        {"direct, card received", {'D', '!', '*'}, "", {{"QSL_SENT_VIA", "D"}, {"QSL_RCVD", "Y"}}, {}},
        {"via a manager", {'M', '!', ' '}, "tnx @W1XYZ", {{"QSL_SENT_VIA", "M"}, {"QSL_VIA", "W1XYZ"}}, {}},
        {"confirmed on LoTW", {' ', ' ', LOTW_MARK}, "", {{"LOTW_QSL_RCVD", "Y"}}, {"QSL_RCVD", "QSL_SENT"}},
        {"confirmed on eQSL", {' ', ' ', EQSL_MARK}, "", {{"EQSL_QSL_RCVD", "Y"}}, {"QSL_RCVD"}},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.what);
        QsoRecord r = qso();
        r.qsl = e.qsl;
        const Record x = exported(r, companion_build("", "", e.rmks2));
        for (const Field& f : e.want) EXPECT_EQ(x.get(f.name), f.value) << f.name;
        // Uses find() and not get(), because the field has to be absent, not merely empty.
        for (const char* f : e.none) EXPECT_EQ(x.find(f), nullptr) << f;
    }

    struct Import {
        const char* what;
        std::vector<Field> fields;
        std::array<char, 3> qsl;
        const char* rmks2;
    };
    // The third character has room for one confirmation, so a paper card, LoTW and eQSL compete
    // for it and '*' wins over LOTW_MARK. N is stored as a blank, the same as no answer.
    const std::vector<Import> imports = {
        {"a manager's call is kept where the QSL printing reads it",
         {{"QSL_VIA", "W1XYZ"}, {"COMMENT", "tnx"}},
         {'M', ' ', ' '},
         "@W1XYZ"},
        {"the bureau", {{"QSL_SENT", "Y"}, {"QSL_SENT_VIA", "B"}}, {'J', '!', ' '}, ""},
        {"N is not a card sent", {{"QSL_SENT", "N"}, {"QSL_RCVD", "N"}}, {' ', ' ', ' '}, ""},
        {"LoTW is not a paper card", {{"LOTW_QSL_RCVD", "Y"}, {"LOTW_QSL_SENT", "Y"}}, {' ', ' ', LOTW_MARK}, ""},
        {"eQSL", {{"EQSL_QSL_RCVD", "Y"}}, {' ', ' ', EQSL_MARK}, ""},
        {"a paper card outranks LoTW", {{"LOTW_QSL_RCVD", "Y"}, {"QSL_RCVD", "Y"}}, {' ', ' ', '*'}, ""},
    };
    for (const Import& i : imports) {
        SCOPED_TRACE(i.what);
        const Imported q = imported(theirs(i.fields));
        ASSERT_TRUE(q.ok) << q.why;
        // The length of three is given because the array has no terminating zero.
        EXPECT_EQ(std::string(q.rec.qsl.data(), 3), std::string(i.qsl.data(), 3));
        EXPECT_EQ(std::string(q.texts.get(CompanionText::RMKS2)), i.rmks2);
        // And the same values go out again.
        const Record x = exported(q.rec, q.texts);
        // Fields that the three characters cannot give back are passed over: LOTW_QSL_SENT, the N
        // answers, and a LoTW confirmation replaced by a paper card. COMMENT is not compared here
        // either.
        for (const Field& f : i.fields)
            if (f.name != "COMMENT" && f.name != "LOTW_QSL_SENT" && !(f.name == "QSL_RCVD" && f.value == "N") &&
                !(f.name == "QSL_SENT" && f.value == "N") && !(f.name == "LOTW_QSL_RCVD" && q.rec.qsl[2] == '*')) {
                EXPECT_EQ(x.get(f.name), f.value) << f.name;
            }
    }
}

TEST(AdifValues, TheJapaneseCodeGoesOutAsCntyAndComesBackCheckedAgainstTheMaster) {
    QsoRecord r = qso();
    // The first two digits of the code go out as STATE and the whole code as CNTY, which is also
    // the agreement the validator asks for.
    set_field(r.code, "100101");
    const Record x = exported(r);
    EXPECT_EQ(x.get("DXCC"), "339");
    EXPECT_EQ(x.get("STATE"), "10");
    EXPECT_EQ(x.get("CNTY"), "100101");

    MasterCodes master;
    // Codes are padded with blanks to the six characters of the record's field, and the expected
    // codes below are written in the same way.
    master.codes = {"100101", "1001  ", "724A  "};
    master.code_of_dxcc = {{"291", "724A  "}};
    ImportOptions opt{true};
    // The options hold only a pointer, so master must live as long as opt is in use.
    opt.master = &master;
    struct Case {
        std::vector<Field> fields;
        const char* code;
        std::size_t not_in_master;
    };
    // 470101 is not in the master, so the code stays blank and is counted. DXCC 1 has no entry in
    // code_of_dxcc and stays blank without being counted. For 291 the mapped code is used and the
    // American county is ignored.
    const std::vector<Case> cases = {
        {standard_fields(x).fields, "100101", 0},
        {{{"DXCC", "339"}, {"STATE", "10"}, {"CNTY", "1001"}}, "1001  ", 0},
        {{{"DXCC", "339"}, {"CNTY", "470101"}}, "      ", 1},
        {{{"DXCC", "291"}}, "724A  ", 0},
        {{{"DXCC", "1"}}, "      ", 0},
        {{{"DXCC", "291"}, {"CNTY", "MA,MIDDLESEX"}}, "724A  ", 0},
    };
    for (const Case& c : cases) {
        Record in;
        in.add("CALL", "JA1ABC");
        in.add("QSO_DATE", "20240501");
        in.add("TIME_ON", "1200");
        // The first case is a complete exported record with its own call, date and time; these are
        // skipped so that the record does not get them twice.
        for (const Field& f : c.fields)
            if (f.name != "CALL" && f.name != "QSO_DATE" && f.name != "TIME_ON") in.add(f.name, f.value);
        SCOPED_TRACE(in.get("DXCC") + " " + in.get("CNTY"));
        const Imported i = imported(in, opt);
        ASSERT_TRUE(i.ok) << i.why;
        EXPECT_EQ(std::string(i.rec.code.data(), 6), c.code);
        EXPECT_EQ(i.notes.codes_not_in_master, c.not_in_master);
    }
}

TEST(AdifValues, ModesHaveOneLogTextEachAndExportAndImportAreInverse) {
    // The cases the issue named, then the whole table.
    const std::vector<std::array<const char*, 3>> named = {
        {"JT6", "JT6M", ""},     {"J65", "JT65", ""},      {"CON", "CONTESTI", ""}, {"P31", "PSK", "PSK31"},
        {"P63", "PSK", "PSK63"}, {"P12", "PSK", "PSK125"}, {"FT4", "MFSK", "FT4"},  {"RTT", "RTTY", ""}};
    for (const auto& [log, mode, submode] : named) {
        SCOPED_TRACE(log);
        QsoRecord r = qso();
        set_field(r.mode, log);
        const Record x = exported(r);
        EXPECT_EQ(x.get("MODE"), mode);
        EXPECT_EQ(x.get("SUBMODE"), submode);
    }
    // Since exported() runs the validator, this loop also checks every MODE and SUBMODE of the
    // program's table against the validator's separate one.
    for (const ModeText& m : mode_texts()) {
        SCOPED_TRACE(m.log);
        EXPECT_LE(std::string(m.log).size(), 3u);
        QsoRecord r = qso();
        set_field(r.mode, m.log);
        const Record x = exported(r);
        EXPECT_EQ(x.get("MODE"), m.mode);
        EXPECT_EQ(x.get("SUBMODE"), m.submode);
        std::vector<Field> f = {{"MODE", m.mode}};
        if (*m.submode) f.push_back({"SUBMODE", m.submode});
        const Imported i = imported(theirs(f));
        ASSERT_TRUE(i.ok);
        std::string back(i.rec.mode.data(), 3);
        while (!back.empty() && back.back() == ' ') back.pop_back();
        // An alias is a second log text for a mode. It is exported like the others, but import may
        // return the main text, so the way back is not compared.
        if (!m.alias) {
            EXPECT_EQ(back, m.log) << "import gives the log text export read";
        }
        EXPECT_EQ(i.notes.modes_not_in_table, 0u);
    }
    // Older files give a submode as MODE, or a deprecated mode named after its submode: never
    // JT65B as "JT6", which is JT6M.
    EXPECT_EQ(std::string(imported(theirs({{"MODE", "PSK31"}})).rec.mode.data(), 3), "P31");
    EXPECT_EQ(std::string(imported(theirs({{"MODE", "USB"}})).rec.mode.data(), 3), "USB");
    EXPECT_EQ(std::string(imported(theirs({{"MODE", "JT65B"}})).rec.mode.data(), 3), "J65");
    EXPECT_EQ(std::string(imported(theirs({{"MODE", "CONTESTIA"}})).rec.mode.data(), 3), "CON");
}

TEST(AdifValues, CallSignsAreNeverChangedSilently) {
    // Calls the record holds, and calls it holds only in part (what fits: the first 7
    // characters and a suffix of 1-3 after the last "/"), whose whole call the extension
    // table keeps.
    struct Case {
        const char* call;
        const char* in_record;  // "" when the record holds the call
    };
    // "HB0/OK6DJ/P" keeps "HB0/OK6" and the suffix P. In "FP/G4EAG" the part after the slash is
    // longer than three, so it is no suffix and the call is cut at seven characters. "KH0/JA1" is
    // exactly seven and fits whole.
    const Case cases[] = {
        {"JA1ABC/QRP", ""},       {"JA1ABC/1", ""},          {"JA1ABC/P", ""},          {"7J1AAA", ""},
        {"JA1ABCD/MM", ""},       {"JA1ABC/", ""},           {"KH0/JA1", ""},           {"ja1abc/qrp", ""},
        {"FP/G4EAG", "FP/G4EA"},  {"8J3OLYMPIC", "8J3OLYM"}, {"BW2/JA1QQV", "BW2/JA1"}, {"HB0/OK6DJ/P", "HB0/OK6/P"},
        {"SN2012FUD", "SN2012F"}, {"DL60DARC", "DL60DAR"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const Record in = theirs({}, c.call);
        const Imported i = imported(in);
        ASSERT_TRUE(i.ok) << i.why;
        std::string want = c.call;
        // Import is expected to turn letters into capitals, so "ja1abc/qrp" is compared as
        // "JA1ABC/QRP"; the digits and slashes are left as they are.
        for (char& ch : want) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
        std::size_t dropped = 0;
        // Needs the record import has just filled, so it must come after imported(). The entry's
        // call stays empty when the record already holds the whole call.
        const ExtensionEntry ext = extension_of_adif(in, i.rec, dropped);
        EXPECT_EQ(record_call(i.rec), *c.in_record ? c.in_record : want);
        EXPECT_EQ(ext.call, *c.in_record ? want : "");
        // (a call ending in "/" is the other program's, kept as it came; no service takes it)
        Record out = exported(i.rec, {}, nullptr, want.back() != '/');
        // Puts the whole call back over the shortened one: for "FP/G4EAG" the record alone exports
        // "FP/G4EA". The validator has run before this step, on the record's own call.
        add_extension(out, ext);
        EXPECT_EQ(out.get("CALL"), want);
    }
    // These 21 characters must be refused outright; cutting them would store a different call
    // without telling anyone.
    EXPECT_FALSE(imported(theirs({}, "VERY/LONG/CALL/SIGN/X")).ok) << "longer than the extension table holds";
    QsoRecord r = qso();
    // The suffix is stored without its slash, and export adds the slash when it joins the two
    // parts.
    set_field(r.potbl, "QRP");
    EXPECT_EQ(exported(r).get("CALL"), "JA1ABC/QRP");
}
