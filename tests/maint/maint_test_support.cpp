/*
 * Builds a small log in a temporary folder and keeps its tables, companion file and indexes open
 * the way the maintenance tasks take them. The constructor writes the data files, builds the
 * indexes from them and then calls open(), which also points the MaintFiles at the open members. A
 * test may close() the log and open() it again; the callbacks go on recording in the same members.
 */
#include "maint_test_support.h"

#include "db/index_build.h"
#include "db/ndx_file.h"
#include "db/qso_text_line.h"
#include "maint/backup_ops.h"
#include "support/synthetic_log.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tarnik::testing {

namespace {
void require(ErrorCode c, const char* what) {
    if (c != err::OK) throw std::runtime_error(std::string(what) + ": error " + std::to_string(c));
}
}  // namespace

MaintLog::MaintLog(std::size_t n, std::size_t m, std::uint64_t seed) {
    paths = check_paths_of(dir.path());
    paths.settings.clear();  // the tasks here do not need one
    require(synthetic::write_log(dir.path(), n, seed), "write_log");
    require(synthetic::write_master(dir.path(), m, seed), "write_master");
    for (std::size_t i = 0; i < STANDARD_INDEXES.size(); ++i)
        require(build_index(STANDARD_INDEXES[i].on_master ? paths.master : paths.qso_table,
                            STANDARD_INDEXES[i].expression, paths.index[i]),
                "build_index");
    open();
}

MaintLog::~MaintLog() { close(); }

void MaintLog::open() {
    require(dbf_open(paths.qso_table, qso), "open qso");
    require(companion_open(paths.companion, comp), "open companion");
    require(dbf_open(paths.master, master), "open master");
    for (int k = 0; k < INDEX_SLOT_COUNT; ++k) require(index_slot_open(slots, k, paths.index[k]), "open index");
    // A fresh MaintFiles drops callbacks a test has set, such as counting_restarts, so they must
    // be set again after open(). The pointers and lambdas refer to this object, which therefore
    // has to stay where it is.
    files = maint::MaintFiles{};
    files.qso = &qso;
    files.companion = &comp;
    files.master = &master;
    files.slots = &slots;
    files.index_paths.qso_table = paths.qso_table;
    files.index_paths.master_table = paths.master;
    files.index_paths.index = paths.index;
    files.companion_path = paths.companion;
    files.qso_table_replaced = [this] { ++replaced; };
    files.records_renumbered = [this](std::uint32_t n) { renumbered_from = n; };
}

void MaintLog::close() {
    index_slots_close(slots);
    // The is_open() checks let the destructor run after a test has closed the log itself.
    if (qso.is_open()) dbf_close(qso);
    if (comp.is_open()) companion_close(comp);
    if (master.is_open()) dbf_close(master);
}

std::vector<std::string> MaintLog::lines() {
    std::vector<std::string> out;
    char b[maint::BACKUP_LINE_LENGTH];
    for (std::uint32_t n = 1; n <= qso.record_count(); ++n) {
        require(maint::backup_line(qso, comp, n, b), "backup_line");
        out.emplace_back(b, 200);
    }
    return out;
}

std::uint32_t MaintLog::add(const std::string& call, int y, int mo, int d, int h, int mi, bool utc,
                            const std::string& qth, const std::string& code) {
    QsoRecord r = QsoRecord::blank();
    // The seventh character goes to ign: "JA1ABCD" is stored as "JA1ABC" and 'D'.
    set_field(r.calls, call.substr(0, std::min<std::size_t>(6, call.size())));
    r.ign = call.size() > 6 ? call[6] : ' ';
    set_field(r.code, code);
    r.date = date_encode(y, mo, d);
    r.time = time_encode(h, mi, utc);
    require(qso_append_contact(qso, comp, r, companion_build(qth, "", "")), "append");
    const auto data = qso_pack(r);
    // The append puts the record last, so record_count() is its number. Just the call sign and
    // code indexes get a key, as the other slots index the master table.
    ndx_insert(slots.slot[0], data.data() + qso_ofs::CALLS, qso.record_count());
    ndx_insert(slots.slot[1], data.data() + qso_ofs::CODE, qso.record_count());
    require(dbf_commit(qso), "commit");
    require(companion_commit(comp), "commit");
    return qso.record_count();
}

bool MaintLog::clean() const {
    // The check reads the folder by path, so tests close() the log before asking.
    const CheckReport r = check_data_folder(paths);
    if (r.errors() != 0) ADD_FAILURE() << check_report_text(r);
    return r.errors() == 0;
}

}  // namespace tarnik::testing
