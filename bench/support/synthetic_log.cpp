/*
 * Makes random logs and master files from a seed. generate_qsos first draws a pool of stations,
 * then builds QSOs that each take the call sign, code and name from a pool station and add
 * randomly drawn details. write_log creates the two files, collects all records and companion
 * entries in memory while handing out offsets, and writes them in bulk. write_master shares only
 * the word tables and small helpers, and appends its sorted records one by one through the table
 * layer.
 */
#include "support/synthetic_log.h"

#include "db/dbf_table.h"
#include "db/master_record.h"
#include "platform/file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace tarnik::synthetic {

namespace {

const char* const JA_PREFIXES[] = {"JA", "JA", "JA", "JE", "JF", "JG", "JH", "JH", "JI", "JJ", "JK", "JL",
                                   "JM", "JN", "JO", "JP", "JQ", "JR", "7K", "7L", "7M", "7N", "8J", "8N"};
const char* const DX_PREFIXES[] = {"W",  "K",  "N",   "AA", "KH6", "VE", "DL", "G",  "F",  "I",
                                   "EA", "VK", "ZL",  "UA", "BV",  "BY", "HL", "DS", "DU", "YB",
                                   "9V", "HS", "VR2", "PY", "LU",  "ZS", "OH", "SM", "PA", "ON"};
const char* const BANDS[] = {"1.9",    "3.5",    "7.050",  "10.120", "14.050", "18.100", "21.050", "24.900",
                             "28.500", "50.200", "144.20", "433.00", "1295.0", "2427.0", "5760.1"};
// CW fills two of the eight places, so about a quarter of the QSOs are CW. It must stay the only
// mode starting with C, because generate_qsos tests just that letter.
const char* const MODES[] = {"SSB", "CW ", "CW ", "FM ", "RTT", "AM ", "FT8", "SST"};
// Names and places in Shift-JIS (narrow literals are stored as CP932).
const char* const NAMES[] = {"田中", "鈴木", "佐藤", "高橋", "ﾀｶﾊｼ", "渡辺", "伊藤",
                             "山本", "中村", "小林", "John", "Mike", "Hans", "Yuki"};
const char* const QTHS[] = {"東京都世田谷区",       "大阪府堺市",     "北海道札幌市中央区", "福岡県福岡市",
                            "神奈川県横浜市港北区", "愛知県名古屋市", "Sydney NSW",         "Ohio USA"};
const char* const REMARKS[] = {"QSL via bureau", "移動運用", "ｺﾝﾃｽﾄ", "FB QSO 73", "Rig: IC-7300 100W  Ant: 3el Yagi",
                               "初交信"};

// The three char arrays are padded with spaces and have no terminating zero, so they must be
// copied by length. name points at a literal in NAMES, which outlives every copy of the station.
struct Station {
    char call[7];
    char code[6];
    char gl[6];
    const char* name;
    bool ja;
};

// Gives 0 to n - 1; n must not be 0. Each call advances rng, so adding or removing one changes
// what the later draws give for the same seed.
std::uint32_t pick(std::mt19937_64& rng, std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); }

void fill(char* dst, std::size_t width, const std::string& s) {
    std::memset(dst, ' ', width);
    std::memcpy(dst, s.data(), std::min(width, s.size()));
}

Station make_station(std::mt19937_64& rng) {
    Station st{};
    std::string call;
    st.ja = pick(rng, 100) < 80;
    if (st.ja) {
        call = JA_PREFIXES[pick(rng, std::size(JA_PREFIXES))];
        call += static_cast<char>('0' + pick(rng, 10));
        int letters = pick(rng, 10) < 8 ? 3 : 2;
        for (int i = 0; i < letters; ++i) call += static_cast<char>('A' + pick(rng, 26));
    } else {
        call = DX_PREFIXES[pick(rng, std::size(DX_PREFIXES))];
        // A prefix that ends in a digit, such as KH6 or VR2, already has its number; DL gets one
        // added, for example DL5. With up to four letters the longest call sign is seven
        // characters, which just fills st.call.
        if (call.back() < '0' || call.back() > '9') call += static_cast<char>('0' + pick(rng, 10));
        int letters = 1 + pick(rng, 4);
        for (int i = 0; i < letters; ++i) call += static_cast<char>('A' + pick(rng, 26));
    }
    fill(st.call, 7, call);
    char code[8];
    if (st.ja) {
        // Every format must give at least six characters, because six are copied below whatever
        // the case. Numbers 13 and 101 give "13101" and one space in case 1, and 13, 4 and 7 give
        // "130407" in case 2.
        switch (pick(rng, 4)) {
            case 0: std::snprintf(code, sizeof code, "%02u%02u  ", 1 + pick(rng, 47), 1 + pick(rng, 40)); break;
            case 1: std::snprintf(code, sizeof code, "%02u%03u ", 1 + pick(rng, 47), 1 + pick(rng, 120)); break;
            case 2:
                std::snprintf(code, sizeof code, "%02u%02u%02u", 1 + pick(rng, 47), 1 + pick(rng, 20),
                              1 + pick(rng, 30));
                break;
            default:
                std::snprintf(code, sizeof code, "%02u%03u%c", 1 + pick(rng, 47), 1 + pick(rng, 120),
                              'A' + pick(rng, 26));
                break;
        }
    } else {
        std::snprintf(code, sizeof code, "%u%02uA  ", 5 + pick(rng, 5), pick(rng, 100));
    }
    std::memcpy(st.code, code, 6);
    char gl[8];
    std::snprintf(gl, sizeof gl, "%c%c%u%u  ", 'A' + pick(rng, 18), 'A' + pick(rng, 18), pick(rng, 10), pick(rng, 10));
    std::memcpy(st.gl, gl, 6);
    // The first ten names are Japanese and the last four Latin, so the split at 10 has to follow
    // changes to NAMES.
    st.name = NAMES[st.ja ? pick(rng, 10) : 10 + pick(rng, 4)];
    return st;
}

}  // namespace

std::vector<SyntheticQso> generate_qsos(std::size_t n, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    // A pool of stations; some are worked very often (a skewed choice), most a few times.
    const std::size_t pool_size = std::max<std::size_t>(16, n / 4);
    std::vector<Station> pool;
    pool.reserve(pool_size);
    for (std::size_t i = 0; i < pool_size; ++i) pool.push_back(make_station(rng));

    std::vector<SyntheticQso> out(n);
    // Thirty years, 1994 to 2023, spread evenly in logging order.
    const long days = 30L * 365;
    for (std::size_t i = 0; i < n; ++i) {
        SyntheticQso& q = out[i];
        QsoRecord& r = q.record;
        r = QsoRecord::blank();
        // Cubing u favours low indexes: u = 0.5 gives 0.125, so half the QSOs go to the first
        // eighth of the pool. The remainder keeps the index inside the pool should rounding reach
        // its size.
        double u = std::uniform_real_distribution<double>(0, 1)(rng);
        const Station& st = pool[static_cast<std::size_t>(u * u * u * static_cast<double>(pool_size)) % pool_size];
        std::memcpy(r.calls.data(), st.call, 6);
        // Only a seven-character call sign has anything here: KH6ABCD is stored as KH6ABC with D
        // in ign.
        r.ign = st.call[6];
        if (pick(rng, 20) == 0) set_field(r.potbl, std::string(1, static_cast<char>('0' + pick(rng, 10))));
        std::memcpy(r.code.data(), st.code, 6);
        if (pick(rng, 3) != 0) std::memcpy(r.gl.data(), st.gl, 6);
        char freq[8];
        std::snprintf(freq, sizeof freq, "%-7s", BANDS[pick(rng, std::size(BANDS))]);
        r.freq = freq_pack(std::string_view(freq, 7));
        set_field(r.mode, MODES[pick(rng, std::size(MODES))]);
        set_field(r.name, st.name);
        r.qsl = {"JBDN "[pick(rng, 5)], pick(rng, 3) ? '*' : ' ', pick(rng, 2) ? '*' : ' '};
        // The product is taken in double because 1,000,000 times 10,950 does not fit a 32-bit
        // long. With n = 1,000,000, i = 40,000 falls on day 438, which gives year 1995 and yday
        // 73.
        long day = n > 1 ? static_cast<long>(static_cast<double>(i) * days / static_cast<double>(n)) : 0;
        int year = 1994 + static_cast<int>(day / 365);
        int yday = static_cast<int>(day % 365);
        // yday 73 becomes month 3, day 18. yday is at most 364, so the month stays within 12, and
        // the day stays within 28 and exists in every month.
        r.date = date_encode(year, 1 + yday / 31 % 12, 1 + yday % 28);
        r.time =
            time_encode(static_cast<int>(pick(rng, 24)), static_cast<int>(pick(rng, 60)), !st.ja || pick(rng, 4) == 0);
        bool cw = r.mode[0] == 'C';
        r.rst = {};
        auto his = report_encode(static_cast<int>(50 + pick(rng, 10)), cw ? '9' : ' ');
        auto my = report_encode(static_cast<int>(50 + pick(rng, 10)), cw ? '9' : ' ');
        r.rst = {his[0], his[1], my[0], my[1]};
        r.ofs = 0;
        if (pick(rng, 3) == 0) {
            q.entry = companion_build(QTHS[pick(rng, std::size(QTHS))],
                                      pick(rng, 2) ? REMARKS[pick(rng, std::size(REMARKS))] : "",
                                      pick(rng, 4) == 0 ? REMARKS[pick(rng, std::size(REMARKS))] : "");
        }
    }
    return out;
}

ErrorCode write_log(const std::string& folder, std::size_t n, std::uint64_t seed, const std::string& stem) {
    const std::string table_path = folder + "/" + stem + ".DBS";
    const std::string comp_path = folder + "/" + stem + ".DBR";
    if (ErrorCode rc = qso_create_table(table_path)) return rc;
    if (ErrorCode rc = companion_create(comp_path)) return rc;
    std::vector<SyntheticQso> qsos = generate_qsos(n, seed);

    // Written in bulk: the records and entries one after the other, then the counts.
    std::vector<std::uint8_t> records;
    std::vector<std::uint8_t> entries;
    records.reserve(n * QSO_RECORD_LENGTH + 1);
    // ofs is the file position of the next entry, so it must grow by exactly the bytes added to
    // entries. size() includes the three length bytes: an entry of size 20 adds 3 lengths and 17
    // bytes of text, and the next one starts 20 further on.
    std::uint32_t ofs = COMPANION_HEADER_LENGTH;
    for (SyntheticQso& q : qsos) {
        if (!q.entry.empty()) {
            q.record.ofs = ofs;
            entries.insert(entries.end(), q.entry.lengths.begin(), q.entry.lengths.end());
            entries.insert(entries.end(), q.entry.text.begin(), q.entry.text.begin() + (q.entry.size() - 3));
            ofs += static_cast<std::uint32_t>(q.entry.size());
        }
        records.push_back(' ');
        auto data = qso_pack(q.record);
        records.insert(records.end(), data.begin(), data.end());
    }
    records.push_back(DBF_EOF);

    std::uint8_t count[4];
    // Lowest byte first: 1,000,000 is 0x0F4240 and becomes 40 42 0F 00.
    for (int i = 0; i < 4; ++i) count[i] = static_cast<std::uint8_t>(n >> (8 * i));
    int e = 0;
    platform::File t = platform::File::open(table_path, platform::OpenMode::ReadWrite, e);
    if (!t.is_open()) return err::CANNOT_OPEN;
    // The chain stops at the first failure. The close counts as a step too, since a write error
    // may show up only then.
    if (!t.write_at(QSO_HEADER_LENGTH, records.data(), records.size()).ok() || !t.write_at(4, count, 4).ok() ||
        !t.close().ok())
        return err::DB_WRITE;
    platform::File c = platform::File::open(comp_path, platform::OpenMode::ReadWrite, e);
    if (!c.is_open()) return err::CANNOT_OPEN;
    if ((!entries.empty() && !c.write_at(COMPANION_HEADER_LENGTH, entries.data(), entries.size()).ok()) ||
        !c.write_at(4, count, 4).ok() || !c.close().ok())
        return err::DB_WRITE;
    return err::OK;
}

ErrorCode write_master(const std::string& folder, std::size_t n, std::uint64_t seed, const std::string& stem) {
    const std::string path = folder + "/" + stem + ".MST";
    if (ErrorCode rc = dbf_create(path, DBF_VERSION_DBASE3, master_fields())) return rc;
    std::mt19937_64 rng(seed);
    std::vector<MasterRecord> recs;
    for (std::size_t i = 0; i < n; ++i) {
        MasterRecord m = MasterRecord::blank();
        char code[8];
        // Kinds 4 and 5 share the default code format and differ only in flg.
        int kind = static_cast<int>(pick(rng, 6));
        switch (kind) {
            case 0:
                std::snprintf(code, sizeof code, "%u%02u%c  ", 5 + pick(rng, 5), pick(rng, 100),
                              "AAABCD"[pick(rng, 6)]);
                break;
            case 1: std::snprintf(code, sizeof code, "%02u%02u  ", 1 + pick(rng, 47), 1 + pick(rng, 40)); break;
            case 2: std::snprintf(code, sizeof code, "%02u%03u ", 1 + pick(rng, 47), 1 + pick(rng, 120)); break;
            case 3:
                std::snprintf(code, sizeof code, "%02u%02u%02u", 1 + pick(rng, 47), 1 + pick(rng, 20),
                              1 + pick(rng, 30));
                break;
            default:
                std::snprintf(code, sizeof code, "%02u%03u%c", 1 + pick(rng, 47), 1 + pick(rng, 120),
                              'A' + pick(rng, 26));
                break;
        }
        std::memcpy(m.code.data(), code, 6);
        set_field(m.qth, QTHS[pick(rng, std::size(QTHS))]);
        // Kind 0 gives '3', kinds 1 to 4 give '4' to '7', and kind 5 gives '7' or '8'.
        m.flg = kind == 0 ? '3' : kind == 5 ? "78"[pick(rng, 2)] : static_cast<char>('3' + kind);
        const char* pre = DX_PREFIXES[pick(rng, std::size(DX_PREFIXES))];
        char he[4] = {' ', ' ', ' ', 0};
        // A DX entry holds its prefix in hed and eria together: VR2 is split into VR and 2. Other
        // kinds leave hed blank and put a random digit in eria.
        if (kind == 0) std::memcpy(he, pre, std::min<std::size_t>(3, std::strlen(pre)));
        else he[2] = static_cast<char>('0' + pick(rng, 10));
        m.hed = {he[0], he[1]};
        m.eria = he[2];
        m.marks = marks_reset_value(m.code.data());
        recs.push_back(m);
    }
    std::sort(recs.begin(), recs.end(), [](const MasterRecord& a, const MasterRecord& b) { return a.code < b.code; });
    DbfTable t;
    if (ErrorCode rc = dbf_open(path, t)) return rc;
    for (const MasterRecord& m : recs) {
        auto data = master_pack(m);
        if (ErrorCode rc = dbf_append(t, data.data())) return rc;
    }
    return dbf_close(t);
}

}  // namespace tarnik::synthetic
