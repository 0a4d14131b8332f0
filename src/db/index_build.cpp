#include "db/index_build.h"

#include "db/dbf_table.h"
#include "db/index_key.h"
#include "db/ndx_file.h"
#include "db/ndx_page.h"
#include "db/sort_items.h"
#include "platform/file.h"
#include "platform/durable_file.h"
#include "platform/paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace tarnik {

using namespace ndx;

namespace {

struct BuildFailure {
    ErrorCode code;
};
[[noreturn]] void fail(ErrorCode c) { throw BuildFailure{c}; }

constexpr std::size_t READ_PIECE = std::size_t{1} << 20;   // bytes of records per table read
constexpr std::size_t WRITE_PIECE = std::size_t{1} << 20;  // bytes of tree pages per write

// The table's records one after the other, read in large pieces.
class RecordReader {
public:
    explicit RecordReader(DbfTable& t)
        : t_(t),
          len_(t.header.record_length),
          per_piece_(std::max<std::size_t>(1, READ_PIECE / std::max<std::size_t>(1, len_))) {
        buf_.resize(per_piece_ * len_);
    }
    // Record n (counting from 1 in file order), deletion flag included.
    const std::uint8_t* next() {
        if (at_ == have_) {
            std::uint32_t left = t_.record_count() - read_;
            std::size_t n = std::min<std::size_t>(per_piece_, left);
            auto st = t_.file.read_at(t_.header.record_offset(read_ + 1), buf_.data(), n * len_);
            if (!st.ok() || st.count != n * len_) fail(err::DB_READ);
            have_ = n;
            at_ = 0;
            read_ += static_cast<std::uint32_t>(n);
        }
        return buf_.data() + (at_++) * len_;
    }

private:
    DbfTable& t_;
    std::size_t len_;
    std::size_t per_piece_;
    std::vector<std::uint8_t> buf_;
    std::size_t have_ = 0, at_ = 0;
    std::uint32_t read_ = 0;
};

// The sorted items, from memory (a single run) or from the sorted work file.
class ItemSource {
public:
    ItemSource(const std::uint8_t* mem, std::uint64_t total, std::size_t item_size)
        : mem_(mem), total_(total), S_(item_size) {}
    ItemSource(platform::File& f, std::uint64_t total, std::size_t item_size, std::uint8_t* buf, std::size_t buf_size)
        : file_(&f), total_(total), S_(item_size), buf_(buf), per_piece_(buf_size / item_size) {}

    bool more() const { return taken_ < total_; }
    const std::uint8_t* next() {
        if (!file_) return mem_ + (taken_++) * S_;
        if (at_ == have_) {
            std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(per_piece_, total_ - taken_));
            auto st = file_->read_at(taken_ * S_, buf_, n * S_);
            if (!st.ok() || st.count != n * S_) fail(err::WORK_IO);
            have_ = n;
            at_ = 0;
        }
        ++taken_;
        return buf_ + (at_++) * S_;
    }

private:
    const std::uint8_t* mem_ = nullptr;
    platform::File* file_ = nullptr;
    std::uint64_t total_;
    std::size_t S_;
    std::uint8_t* buf_ = nullptr;
    std::size_t per_piece_ = 0;
    std::size_t have_ = 0, at_ = 0;
    std::uint64_t taken_ = 0;
};

// Tree pages in the order they are completed: page 1 first, at offset 512.
class PageWriter {
public:
    explicit PageWriter(platform::File& f) : f_(f) { out_.reserve(WRITE_PIECE); }
    std::uint32_t write(const std::uint8_t* page) {
        out_.insert(out_.end(), page, page + PAGE_SIZE);
        if (out_.size() >= WRITE_PIECE) flush();
        return next_page_++;
    }
    void flush() {
        if (out_.empty()) return;
        if (!f_.write_at(flushed_, out_.data(), out_.size()).ok()) fail(err::NDX_WRITE);
        flushed_ += out_.size();
        out_.clear();
    }
    std::uint32_t next_page() const { return next_page_; }

private:
    platform::File& f_;
    std::vector<std::uint8_t> out_;
    std::uint64_t flushed_ = PAGE_SIZE;
    std::uint32_t next_page_ = 1;
};

// The bottom-up tree. A leaf takes up to M items; an interior page takes the subtree built
// before it (the pending one) as its first child and further subtrees of the level below while
// it has fewer than M entries and items remain, each keyed with its largest key; the subtree
// built last becomes its rightmost child. Every page is written when it is complete.
class TreeBuilder {
public:
    TreeBuilder(ItemSource& src, PageWriter& w, std::size_t key_len)
        : src_(src), w_(w), K_(key_len), E_(entry_size(key_len)), M_(max_entries(key_len)), last_key_(key_len, 0) {}

    std::uint32_t build() {
        std::uint32_t pending = subtree(0, 0);
        for (std::size_t level = 1; src_.more(); ++level) pending = subtree(level, pending);
        return pending;
    }

private:
    std::uint8_t* page(std::size_t level) {
        while (pages_.size() <= level) pages_.emplace_back(PAGE_SIZE + E_, 0);
        std::uint8_t* pg = pages_[level].data();
        std::memset(pg, 0, PAGE_SIZE + E_);
        return pg;
    }

    std::uint32_t subtree(std::size_t level, std::uint32_t pending) {
        if (level == 0) {
            std::uint8_t* pg = page(0);
            std::size_t n = 0;
            while (n < M_ && src_.more()) {
                const std::uint8_t* item = src_.next();
                set_recno(pg, n, E_, le_u32(item));
                set_key(pg, n, E_, item + 4, K_);
                std::memcpy(last_key_.data(), item + 4, K_);
                ++n;
            }
            set_count(pg, n);
            return w_.write(pg);
        }
        if (pending == 0) pending = subtree(level - 1, 0);
        std::uint8_t* pg = page(level);  // lower levels use their own buffers meanwhile
        set_child(pg, 0, E_, pending);
        set_key(pg, 0, E_, last_key_.data(), K_);
        std::size_t n = 1;
        while (n < M_ && src_.more()) {
            std::uint32_t sub = subtree(level - 1, 0);
            set_child(pg, n, E_, sub);
            set_key(pg, n, E_, last_key_.data(), K_);
            ++n;
        }
        // The last entry's child field is where the rightmost child goes: dropping the entry
        // from the count makes its child the rightmost one.
        set_count(pg, n - 1);
        clear_tail(pg, E_);
        return w_.write(pg);
    }

    ItemSource& src_;
    PageWriter& w_;
    std::size_t K_, E_, M_;
    std::vector<std::uint8_t> last_key_;
    std::vector<std::vector<std::uint8_t>> pages_;
};

}  // namespace

std::string index_build_message(const std::string& index_path) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "インデックスファイル構築中 ... %-43s", index_path.c_str());
    return buf;
}

std::string index_temp_dir(const std::string& index_path, const std::string& work_dir) {
    if (work_dir.empty()) return platform::folder_of(index_path);
    // A shared folder (the system's temporary one) is used through a folder of this user's
    // own; when none can be had, the index's own folder serves.
    std::string own;
    if (platform::private_work_folder(work_dir, own) == 0) return own;
    return platform::folder_of(index_path);
}

namespace {

// The sort buffer and its runs: items_per_run items of the table in each run.
struct SortSpace {
    std::vector<std::uint8_t> buffer;
    std::vector<SortRun> runs;
    std::size_t items_per_run = 0;
};

// The sort buffer: room for the whole table first, then the smaller sizes, the first that
// can be had within the memory limit. False when none can.
bool take_sort_space(std::uint32_t count, std::size_t S, const IndexBuildOptions& options, SortSpace& space) {
    const std::uint64_t need = static_cast<std::uint64_t>(count) * S;
    std::size_t first = options.sort_buffer;
    if (first == 0)
        first = static_cast<std::size_t>(std::clamp<std::uint64_t>(need, SORT_BUFFER_SIZES[0], SORT_BUFFER_MAX));
    std::vector<std::size_t> sizes{first};
    for (std::size_t s : SORT_BUFFER_SIZES)
        if (s < first) sizes.push_back(s);
    for (std::size_t s : sizes) {
        if (s > options.memory_limit || (s / 3) / S == 0) continue;
        std::size_t r = s / S;
        std::size_t nruns = count == 0 ? 1 : (count - 1) / r + 1;
        try {
            space.runs.assign(nruns, SortRun{});
            space.buffer.assign(s, 0);
        } catch (const std::bad_alloc&) {
            space.runs.clear();
            space.runs.shrink_to_fit();
            continue;
        }
        space.items_per_run = r;
        return true;
    }
    return false;
}

// The run phase: items_per_run items per run (record number and key), each run sorted in
// memory and appended to the first work file (a single run stays in memory).
ErrorCode write_sorted_runs(DbfTable& table, const IndexKey& key, const SortOrder& order, SortSpace& space,
                            platform::File& work1, const IndexBuildOptions& options) {
    const std::uint32_t count = table.record_count();
    const std::size_t S = order.item_size();
    std::vector<SortRun>& runs = space.runs;
    RecordReader reader(table);
    std::uint32_t done = 0;
    for (std::size_t j = 0; j < runs.size(); ++j) {
        std::size_t n = std::min<std::size_t>(space.items_per_run, count - done);
        runs[j] = {n, static_cast<std::uint64_t>(done) * S};
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* rec = reader.next();
            std::uint8_t* item = space.buffer.data() + i * S;
            put_le_u32(item, done + static_cast<std::uint32_t>(i) + 1);
            index_key_build(key, rec + 1, item + 4);
        }
        sort_items(order, space.buffer.data(), n);
        if (runs.size() > 1 && n > 0 && !work1.write_at(runs[j].offset, space.buffer.data(), n * S).ok())
            return err::WORK_IO;
        done += static_cast<std::uint32_t>(n);
        if (options.progress) options.progress->records_read(done, count);
    }
    return err::OK;
}

}  // namespace

ErrorCode build_index(const std::string& table_path, std::string_view expression, const std::string& index_path,
                      const IndexBuildOptions& options) {
    // Both remove their files however the build ends; the new index only takes the index's
    // name when it is complete.
    platform::DurableReplace index_out;
    platform::PrivateWorkFile work1, work2;
    try {
        DbfTable table;
        ErrorCode rc = dbf_open(table_path, table, DbfAccess::ReadOnly);
        // A count that disagrees with the file size: index what the header counts (a short
        // read still ends the build with 21).
        if (rc == err::TABLE_SIZE_MISMATCH) rc = err::OK;
        if (rc != err::OK) return rc;

        if (options.progress) options.progress->build_started(index_path);

        if (index_out.begin(index_path) != 0) return err::CANNOT_OPEN;
        platform::File& index_file = index_out.file();

        IndexKey key;
        if (expression.size() > EXPR_ROOM - 2) return err::BAD_KEY_EXPR;
        rc = index_key_parse(table, expression, key);
        if (rc != err::OK) return rc;
        const std::size_t K = key.length;
        const SortOrder order{K, options.numeric};
        const std::size_t S = order.item_size();

        // The work files are this run's own: created new under names nobody can guess, so a
        // file or link planted under a name never blocks or redirects them.
        const std::string dir = options.temp_dir.empty() ? platform::folder_of(index_path) : options.temp_dir;
        if (work1.create(dir, "NDXTEMP.$$1") != 0 || work2.create(dir, "NDXTEMP.$$2") != 0) return err::WORK_CREATE;

        const std::uint32_t count = table.record_count();
        SortSpace space;
        if (!take_sort_space(count, S, options, space)) return err::NO_MEMORY;
        std::vector<std::uint8_t>& buffer = space.buffer;
        std::vector<SortRun>& runs = space.runs;
        const std::size_t B = space.buffer.size();
        rc = write_sorted_runs(table, key, order, space, work1.file(), options);
        if (rc != err::OK) return rc;

        // Merge phase and the tree.
        PageWriter writer(index_file);
        const std::size_t run_count = runs.size();
        std::uint32_t root = 0;
        std::size_t passes = 0;
        if (runs.size() == 1) {
            ItemSource src(buffer.data(), count, S);
            root = TreeBuilder(src, writer, K).build();
        } else {
            for (std::size_t n = runs.size(); n > 1; n = (n + 1) / 2) ++passes;
            platform::File* sorted = nullptr;
            rc = sort_merge_runs(order, buffer.data(), B, work1.file(), work2.file(), runs, sorted);
            if (rc != err::OK) return rc;
            ItemSource src(*sorted, count, S, buffer.data(), B);
            root = TreeBuilder(src, writer, K).build();
        }
        writer.flush();
        if (options.stats) *options.stats = {B, run_count, passes};

        std::vector<std::uint8_t> header = ndx_header_page(root, writer.next_page(), K, expression);
        if (!index_file.write_at(0, header.data(), header.size()).ok()) return err::NDX_WRITE;
        dbf_close(table);
        if (index_out.commit() != 0) return err::NDX_WRITE;
        return err::OK;
    } catch (const BuildFailure& f) {
        return f.code;
    } catch (const std::bad_alloc&) {
        return err::NO_MEMORY;
    }
}

}  // namespace tarnik
