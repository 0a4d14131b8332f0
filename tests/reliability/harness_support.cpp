#include "harness_support.h"

#include "db/companion_journal.h"
#include "db/dbf_le.h"
#include "db/index_build.h"
#include "db/qso_record.h"
#include "support/synthetic_log.h"

#include <stdexcept>

namespace tarnik::harness {

namespace {

struct SlotDef {
    const char* expression;
    bool on_master;
};
constexpr SlotDef SLOTS[5] = {{"CALLS", false}, {"CODE", false}, {"CODE", true}, {"FLG+CODE", true},
                              {"FLG+HED+ERIA", true}};

void require(ErrorCode c, const std::string& what) {
    if (c != err::OK) throw std::runtime_error(what + ": error " + std::to_string(c));
}

}  // namespace

CheckPaths log_paths(const std::string& folder) {
    CheckPaths p = check_paths_of(folder + "/TARNIK");
    p.settings.clear();  // the engine tests need no settings file
    return p;
}

void make_log(const std::string& folder, std::size_t n, std::size_t m, std::uint64_t seed) {
    const CheckPaths p = log_paths(folder);
    require(synthetic::write_log(folder, n, seed), "write_log");
    require(synthetic::write_master(folder, m, seed), "write_master");
    for (int i = 0; i < 5; ++i)
        require(build_index(SLOTS[i].on_master ? p.master : p.qso_table, SLOTS[i].expression, p.index[i]),
                "build_index");
}

LogContent read_content(const CheckPaths& p) {
    LogContent c;
    DbfTable t;
    require(dbf_open(p.qso_table, t, DbfAccess::ReadOnly), "open " + p.qso_table);
    CompanionFile comp;
    require(companion_open(p.companion, comp, DbfAccess::ReadOnly), "open " + p.companion);
    std::vector<std::uint8_t> rec(t.header.record_length);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        require(dbf_read_record(t, n, rec.data()), "read");
        const std::uint32_t ofs = le_u32(rec.data() + 1 + qso_ofs::OFS);
        CompanionEntry e;
        require(companion_read(comp, ofs, e), "companion_read");
        put_le_u32(rec.data() + 1 + qso_ofs::OFS, 0);
        LoggedQso q;
        q.data.assign(reinterpret_cast<const char*>(rec.data()), rec.size());
        for (CompanionText w : {CompanionText::QTH, CompanionText::RMKS1, CompanionText::RMKS2}) {
            q.texts += e.get(w);
            q.texts += '\x01';
        }
        c.qsos.push_back(std::move(q));
    }
    dbf_close(t);
    companion_close(comp);
    if (!p.master.empty()) {
        DbfTable m;
        require(dbf_open(p.master, m, DbfAccess::ReadOnly), "open " + p.master);
        std::vector<std::uint8_t> r(m.header.record_length);
        for (std::uint32_t n = 1; n <= m.record_count(); ++n) {
            require(dbf_read_record(m, n, r.data()), "read master");
            c.master.emplace_back(reinterpret_cast<const char*>(r.data()), r.size());
        }
        dbf_close(m);
    }
    return c;
}

CheckReport start_up_repair(const CheckPaths& p) {
    dbf_pack_recover(p.qso_table);
    if (!p.master.empty()) dbf_pack_recover(p.master);
    companion_recover(p.qso_table, p.companion);
    auto repair_count = [](const std::string& path) {
        DbfTable t;
        if (dbf_open(path, t) == err::TABLE_SIZE_MISMATCH) dbf_repair_count(t);
        if (t.is_open()) dbf_close(t);
    };
    repair_count(p.qso_table);
    if (!p.master.empty()) repair_count(p.master);
    {
        DbfTable t;
        CompanionFile comp;
        if (dbf_open(p.qso_table, t) == err::OK && companion_open(p.companion, comp) == err::OK &&
            comp.entry_count() != t.record_count()) {
            companion_take_count(comp, t);
            companion_commit(comp);
        }
        if (comp.is_open()) companion_close(comp);
        if (t.is_open()) dbf_close(t);
    }
    CheckReport r = check_data_folder(p);
    if (r.rebuild_mask == 0) return r;
    for (int i = 0; i < 5; ++i)
        if (r.rebuild_mask & (1u << i))
            build_index(SLOTS[i].on_master ? p.master : p.qso_table, SLOTS[i].expression, p.index[i]);
    return check_data_folder(p);
}

void Session::open(const CheckPaths& p) {
    require(dbf_open(p.qso_table, qso), "open " + p.qso_table);
    require(companion_open(p.companion, comp), "open " + p.companion);
    require(dbf_open(p.master, master), "open " + p.master);
    for (int i = 0; i < 5; ++i) require(ndx_open(p.index[i], index[i]), "open " + p.index[i]);
}

void Session::close() {
    for (IndexFile& x : index) ndx_close(x);
    if (comp.is_open()) companion_close(comp);
    if (qso.is_open()) dbf_close(qso);
    if (master.is_open()) dbf_close(master);
}

void commit_session(Session& s) {
    // The texts before the records that point at them; the indexes last (start-up rebuilds an
    // index that misses the newest records).
    if (ErrorCode c = companion_commit(s.comp)) raise_fatal(c);
    if (ErrorCode c = dbf_commit(s.qso)) raise_fatal(c);
    if (ErrorCode c = dbf_commit(s.master)) raise_fatal(c);
    for (IndexFile& x : s.index) ndx_commit(x);
}

bool is_io_code(ErrorCode c) {
    switch (c) {
        case err::CANNOT_OPEN:
        case err::NDX_READ:
        case err::NDX_WRITE:
        case err::DB_READ:
        case err::DB_WRITE:
        case err::WORK_IO:
        case err::WORK_CREATE:
            return true;
        default:
            return false;
    }
}

}  // namespace tarnik::harness
