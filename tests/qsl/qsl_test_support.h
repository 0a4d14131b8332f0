// Small logs of hand-made QSOs and golden byte files for the QSL tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "db/companion_file.h"
#include "db/dbf_table.h"
#include "db/qso_record.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace tarnik::qsltest {

// The defaults describe a complete QSO with no route and no marks, so a test names only what
// matters to it. The fields are plain pointers and own nothing; text given to them has to outlive
// the Qso, as literals do.
struct Qso {
    const char* call = "JA1ABC ";
    const char* potbl = "   ";
    int yy = 24, mm = 5, dd = 6, hh = 12, mi = 34;
    bool utc = false;
    const char* his = "59";
    const char* freq = "7.050";
    const char* mode = "SSB";
    const char* qsl = "   ";  // route, SEND, RCV
    const char* name = "TARO";
    const char* qth = "";
    const char* rmks1 = "";
    const char* rmks2 = "";
    const char* code = "100101";
};

inline QsoRecord record_of(const Qso& q) {
    QsoRecord r = QsoRecord::blank();
    std::string call = q.call;
    // Makes call[6] valid for shorter texts too. Six characters go to calls and the seventh to
    // ign, so "JA1ABC " gives "JA1ABC" and a blank.
    call.resize(7, ' ');
    set_field(r.calls, call.substr(0, 6));
    r.ign = call[6];
    set_field(r.potbl, q.potbl);
    set_field(r.code, q.code);
    r.freq = freq_pack(q.freq);
    set_field(r.mode, q.mode);
    set_field(r.name, q.name);
    set_field(r.qsl, q.qsl);
    r.date = date_encode(q.yy, q.mm, q.dd);
    r.time = time_encode(q.hh, q.mi, q.utc);
    auto his = report_from_text(q.his);
    // The one report fills both halves of rst.
    r.rst = {his[0], his[1], his[0], his[1]};
    return r;
}

// A QSO table and companion file in a temporary folder.
struct SmallLog {
    // Declared first and so destroyed last, after the destructor has closed both files in the
    // folder.
    TempDir dir;
    DbfTable qso;
    CompanionFile companion;

    explicit SmallLog(const std::vector<Qso>& qsos) {
        EXPECT_EQ(qso_create_table(dir.file("TARNIK.DBS")), 0);
        EXPECT_EQ(companion_create(dir.file("TARNIK.DBR")), 0);
        EXPECT_EQ(dbf_open(dir.file("TARNIK.DBS"), qso), 0);
        EXPECT_EQ(companion_open(dir.file("TARNIK.DBR"), companion), 0);
        for (const Qso& q : qsos) append(q);
    }
    ~SmallLog() {
        dbf_close(qso);
        companion_close(companion);
    }
    void append(const Qso& q) {
        QsoRecord r = record_of(q);
        CompanionEntry e = companion_build(q.qth, q.rmks1, q.rmks2);
        // The companion entry goes in first, because its offset has to be in r.ofs before the
        // record is packed. A QSO without QTH and remarks gets no entry and keeps the offset of a
        // blank record.
        if (!e.empty()) {
            EXPECT_EQ(companion_append(companion, e, r.ofs), 0);
        }
        auto data = qso_pack(r);
        EXPECT_EQ(dbf_append(qso, data.data()), 0);
    }
    // Reads back from the table, so it shows what was really written; n starts at 1.
    QsoRecord read(std::uint32_t n) {
        std::vector<std::uint8_t> data(qso.data_length());
        EXPECT_EQ(dbf_read(qso, n, data.data()), 0);
        QsoRecord r;
        qso_unpack(data.data(), r);
        return r;
    }
    // Gives the SEND column as one character per record in record order, so that a test can
    // compare a whole log with a string such as "*#* **".
    std::string send_marks() {
        std::string s;
        for (std::uint32_t n = 1; n <= qso.record_count(); ++n) s.push_back(read(n).qsl[1]);
        return s;
    }
};

// Compares bytes with tests/qsl/golden/<name>; TARNIK_UPDATE_GOLDEN=1 writes the file instead.
inline void expect_golden(const std::string& name, const std::string& bytes) {
    const std::string path = std::string(TARNIK_SOURCE_DIR) + "/tests/qsl/golden/" + name;
    // In this mode nothing is compared and the test passes, so the new file has to be looked at by
    // hand.
    if (const char* u = std::getenv("TARNIK_UPDATE_GOLDEN"); u && *u == '1') {
        std::ofstream(path, std::ios::binary) << bytes;
        return;
    }
    const std::string want = read_whole_file(path);
    ASSERT_FALSE(want.empty()) << "no golden file " << path;
    std::size_t at = 0;
    while (at < want.size() && at < bytes.size() && want[at] == bytes[at]) ++at;
    // Both checks are needed: if the output is the golden file plus two more bytes, at reaches
    // want.size() and only the sizes differ.
    EXPECT_EQ(want.size(), bytes.size()) << name;
    EXPECT_EQ(at, want.size()) << name << ": first difference at byte " << at;
}

}  // namespace tarnik::qsltest
