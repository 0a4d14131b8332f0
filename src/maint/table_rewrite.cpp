#include "maint/table_rewrite.h"

#include <cerrno>

#include "db/le_bytes.h"
#include "maint/maint_replace_file.h"
#include "platform/durable_file.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace tarnik::maint {

ErrorCode read_table_header(DbfTable& t, std::vector<std::uint8_t>& out) {
    out.resize(t.header.header_length);
    if (!t.file.read_exact(0, out.data(), out.size()).ok()) return err::DB_READ;
    return err::OK;
}

namespace {

// Reopens the table on its file after a rewrite (or a failed one).
ErrorCode reopen(DbfTable& t, const std::string& path, DbfAccess access) {
    // Committed before the rewrite: nothing of the old handle is to be stored.
    t.file.close();
    t = DbfTable{};
    return dbf_open(path, t, access);
}

}  // namespace

ErrorCode rewrite_table(DbfTable& t, const TableRewrite& how) {
    if (!t.is_open()) return err::CANNOT_OPEN;
    const std::string path = t.path;
    const DbfAccess access = t.access;
    const std::size_t L = t.header.record_length;
    const std::uint32_t count = t.header.record_count;

    std::vector<std::uint8_t> head;
    if (const ErrorCode c = read_table_header(t, head); c != err::OK) return c;
    // Every byte is read into it before use: no need to clear it first.
    std::unique_ptr<std::uint8_t[]> all(new std::uint8_t[static_cast<std::size_t>(count) * L + 1]);
    constexpr std::uint32_t CHUNK = 4096;
    for (std::uint32_t r = 1; r <= count; r += CHUNK) {
        const std::uint32_t m = std::min<std::uint32_t>(CHUNK, count - r + 1);
        if (const ErrorCode c = dbf_read_block(t, r, all.get() + static_cast<std::size_t>(r - 1) * L, m * L);
            c != err::OK)
            return c;
    }

    std::vector<std::uint32_t> order;
    if (how.arrange) how.arrange(all.get(), count, order);

    // The new table under a fresh name beside the old one, renamed over it only when whole.
    platform::DurableReplace out;
    if (out.begin(path) != 0) return err::WORK_CREATE;
    // A full disk is told as such (the old table stays as it was); other failures as write errors.
    const auto failed = [](int e) { return e == ENOSPC || e == EDQUOT ? err::NO_WORK_SPACE : err::DB_WRITE; };
    const auto write_at = [&out, &failed](std::uint64_t offset, const void* data, std::size_t len) {
        if (len == 0) return err::OK;
        const platform::IoStatus s = out.file().write_at(offset, data, len);
        return s.ok() ? err::OK : failed(s.err);
    };
    // Records are gathered into chunks of about 1 MiB, each written with one call.
    const std::size_t chunk_records = std::max<std::size_t>(1, (std::size_t{1} << 20) / L);
    std::vector<std::uint8_t> buf(chunk_records * L + 1);
    std::size_t used = 0;
    std::uint64_t at = head.size();
    std::uint32_t kept = 0;
    auto flush = [&]() -> ErrorCode {
        const ErrorCode c = write_at(at, buf.data(), used);
        at += used;
        used = 0;
        return c;
    };
    const std::uint32_t n_out = order.empty() ? count : static_cast<std::uint32_t>(order.size());
    for (std::uint32_t i = 0; i < n_out; ++i) {
        const std::uint32_t r = order.empty() ? i + 1 : order[i];
        if (r < 1 || r > count) return err::DB_READ;
        std::uint8_t* rec = all.get() + static_cast<std::size_t>(r - 1) * L;
        if (how.edit && !how.edit(rec)) continue;
        std::memcpy(buf.data() + used, rec, L);
        used += L;
        ++kept;
        if (used == chunk_records * L)
            if (const ErrorCode c = flush(); c != err::OK) return c;
    }
    buf[used++] = DBF_EOF;
    if (const ErrorCode c = flush(); c != err::OK) return c;
    DbfHeader h = t.header;
    h.record_count = kept;
    today_ymd(h.date.data());
    const auto img = h.image();
    std::memcpy(head.data(), img.data(), 8);
    if (const ErrorCode c = write_at(0, head.data(), head.size()); c != err::OK) return c;
    if (how.before_swap) {
        // The new table made durable first; it takes the old one's name once the swap allows.
        if (const platform::IoStatus s = out.file().sync(); !s.ok()) return failed(s.err);
        if (const ErrorCode c = how.before_swap(); c != err::OK) return c;
    }
    const int e = out.commit();
    const ErrorCode c = e == 0 || out.renamed() ? err::OK : failed(e);
    const ErrorCode r = reopen(t, path, access);
    return c != err::OK ? c : r;
}

}  // namespace tarnik::maint
