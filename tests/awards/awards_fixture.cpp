/*
 * Builds a throwaway QSO log and master file for the award tests. Short descriptions become packed
 * records, which are appended to two tables, committed and then indexed; the indexes are opened in
 * the object's own slots. The files member hands pointers to those tables and slots to the code
 * under test, so the AwardsLog must outlive whatever uses them. The destructor closes the indexes
 * before the tables.
 */
#include "awards_fixture.h"

#include <cstring>

#include "db/index_build.h"
#include "db/index_key.h"

namespace tarnik::testing {

// A call is split over two fields: the first six characters go to calls and the seventh to ign, so
// JA1ABCD is stored as JA1ABC and D. Further characters are dropped.
QsoRecord qso_record(const Qso& q) {
    QsoRecord r = QsoRecord::blank();
    set_field(r.calls, q.call.substr(0, 6));
    r.ign = q.call.size() > 6 ? q.call[6] : ' ';
    set_field(r.potbl, q.potbl);
    set_field(r.code, q.code);
    set_field(r.gl, q.gl);
    r.freq = freq_pack(q.freq);
    set_field(r.mode, q.mode);
    r.qsl = {q.route, ' ', q.rcv};
    EXPECT_TRUE(date_from_text(q.date, r.date));
    r.time = time_encode(12, 0, q.utc);
    return r;
}

MasterRecord master_entry(const std::string& code, char flg, const std::string& marks, const std::string& qth) {
    MasterRecord m = MasterRecord::blank();
    std::string c = code;
    // The record fields have a fixed width and no terminator. Resizing pads or cuts the text, so
    // the copy below always has six bytes to read: "1001" gets two blanks.
    c.resize(6, ' ');
    std::memcpy(m.code.data(), c.data(), 6);
    std::string t = qth;
    t.resize(34, ' ');
    std::memcpy(m.qth.data(), t.data(), 34);
    m.flg = flg;
    m.hed = {'A', 'B'};
    m.eria = '1';
    m.marks = encode_band_marks(marks);
    return m;
}

namespace {
std::vector<QsoRecord> records_of(const std::vector<Qso>& qsos) {
    std::vector<QsoRecord> out;
    for (const Qso& q : qsos) out.push_back(qso_record(q));
    return out;
}
}  // namespace

AwardsLog::AwardsLog(const std::vector<MasterRecord>& master_entries, const std::vector<Qso>& qsos)
    : AwardsLog(master_entries, records_of(qsos)) {}

AwardsLog::AwardsLog(const std::vector<MasterRecord>& master_entries, const std::vector<QsoRecord>& qsos) {
    const std::string qso_path = dir.file("TARNIK.DBS"), master_path = dir.file("TARNIK.MST");
    EXPECT_EQ(qso_create_table(qso_path), err::OK);
    EXPECT_EQ(dbf_create(master_path, DBF_VERSION_DBASE3, master_fields()), err::OK);
    EXPECT_EQ(dbf_open(qso_path, qso), err::OK);
    EXPECT_EQ(dbf_open(master_path, master), err::OK);
    for (const QsoRecord& q : qsos) EXPECT_EQ(dbf_append(qso, qso_pack(q).data()), err::OK);
    for (const MasterRecord& m : master_entries) EXPECT_EQ(dbf_append(master, master_pack(m).data()), err::OK);
    // The commits must come before the index builds, because build_index is given a path and not
    // the open table.
    EXPECT_EQ(dbf_commit(qso), err::OK);
    EXPECT_EQ(dbf_commit(master), err::OK);
    // The standard index entry decides which table slot i is built on, and the slot number becomes
    // the last character of the file name.
    for (int i = 0; i < INDEX_SLOT_COUNT; ++i) {
        const StandardIndex& s = STANDARD_INDEXES[static_cast<std::size_t>(i)];
        const std::string ix = dir.file("TARNIK.DX" + std::to_string(i));
        EXPECT_EQ(build_index(s.on_master ? master_path : qso_path, s.expression, ix), err::OK);
        EXPECT_EQ(index_slot_open(slots, i, ix), err::OK);
    }
    // These point at members of this very object, so they hold only while it stays where it is.
    files.qso = &qso;
    files.calls = &slots.slot[0];
    files.code = &slots.slot[1];
    files.master = &master;
    files.master_code = &slots.slot[2];
    files.master_flg_code = &slots.slot[3];
    files.slots = &slots;
    files.master_flg_hed_eria_path = dir.file("TARNIK.DX4");
    files.qso_table_path = qso_path;
    settings.settings_folder = dir.path();
    settings.output_path = [this](const std::string& typed) { return dir.file(typed); };
}

AwardsLog::~AwardsLog() {
    index_slots_close(slots);
    dbf_close(qso);
    dbf_close(master);
}

// Adds keys to slots 0 and 1, the two indexes on the QSO table. A locator index file built earlier
// is left behind the table, which the locator tests rely on.
void AwardsLog::append(const Qso& q) {
    const QsoRecord r = qso_record(q);
    const auto data = qso_pack(r);
    ASSERT_EQ(dbf_append(qso, data.data()), err::OK);
    // Record numbers start at 1, so the count after the append is the number of the new record.
    const std::uint32_t n = qso.record_count();
    for (int i = 0; i < 2; ++i) {
        IndexKey key;
        ASSERT_EQ(index_key_parse(qso, STANDARD_INDEXES[static_cast<std::size_t>(i)].expression, key), err::OK);
        const std::string k = index_key_of(key, data.data());
        ndx_insert(slots.slot[static_cast<std::size_t>(i)], reinterpret_cast<const std::uint8_t*>(k.data()), n);
    }
}

// Scans the table itself from record 1 and not through an index, so the answer does not depend on
// the indexes. The first matching code wins; an unknown code fails the test and returns an empty
// string.
std::string AwardsLog::marks_of(const std::string& code) {
    std::string c = code;
    c.resize(6, ' ');
    std::uint8_t data[MASTER_DATA_LENGTH];
    for (std::uint32_t n = 1; n <= master.record_count(); ++n) {
        EXPECT_EQ(dbf_read(master, n, data), err::OK);
        MasterRecord m;
        master_unpack(data, m);
        if (std::string(m.code.data(), 6) == c) return decode_band_marks(m.marks);
    }
    ADD_FAILURE() << "no master entry " << code;
    return {};
}

}  // namespace tarnik::testing
