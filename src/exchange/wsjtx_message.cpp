#include "exchange/wsjtx_message.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "exchange/adif_files.h"
#include "platform/clock.h"
#include "platform/file.h"
#include "platform/text.h"

namespace tarnik::wsjtx {

namespace {

// The Julian day of 1970-01-01.
constexpr std::int64_t EPOCH_JULIAN_DAY = 2440588;
constexpr std::uint32_t NULL_TEXT = 0xFFFFFFFF;
constexpr std::uint32_t MS_PER_DAY = 86400000;
// Years an ADIF date can carry.
constexpr std::int64_t FIRST_JULIAN_DAY = 1721426;  // 0001-01-01
constexpr std::int64_t LAST_JULIAN_DAY = 5373484;   // 9999-12-31

struct Broken {
    const char* why;
};

// Big-endian reads over the datagram; running past its end is Broken.
class Stream {
public:
    Stream(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}

    bool at_end() const { return left_ == 0; }

    std::uint64_t number(std::size_t bytes, const char* what) {
        if (left_ < bytes) throw Broken{what};
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < bytes; ++i) v = (v << 8) | p_[i];
        p_ += bytes;
        left_ -= bytes;
        return v;
    }
    std::uint32_t u32(const char* what) { return static_cast<std::uint32_t>(number(4, what)); }
    std::uint64_t u64(const char* what) { return number(8, what); }
    std::uint8_t u8(const char* what) { return static_cast<std::uint8_t>(number(1, what)); }
    std::int64_t i64(const char* what) { return static_cast<std::int64_t>(number(8, what)); }
    std::int32_t i32(const char* what) { return static_cast<std::int32_t>(u32(what)); }

    // A utf8 field: its length, then its bytes (a null text is empty).
    std::string text(const char* what) {
        const std::uint32_t n = u32(what);
        if (n == NULL_TEXT) return {};
        if (n > left_) throw Broken{"a text longer than the datagram"};
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        left_ -= n;
        if (!is_utf8(s)) throw Broken{"a text that is not UTF-8"};
        return s;
    }

    // A QDateTime as seconds since 1970 in UTC; nullopt for a null or invalid date or time.
    std::optional<std::int64_t> date_time(const char* what) {
        const std::int64_t jd = i64(what);
        const std::uint32_t ms = u32(what);
        // How the time is given: 0 local, 1 UTC, 2 an offset from UTC (which follows), 3 a zone.
        const std::uint8_t kind = u8(what);
        std::int64_t offset = 0;
        if (kind == 2) offset = i32(what);
        else if (kind != 1) throw Broken{kind == 0 || kind == 3 ? "a time not in UTC" : "an unknown kind of time"};
        if (jd < FIRST_JULIAN_DAY || jd > LAST_JULIAN_DAY || ms >= MS_PER_DAY) return std::nullopt;
        return (jd - EPOCH_JULIAN_DAY) * 86400 + ms / 1000 - offset;
    }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// The ADIF text of a Logged ADIF message read from memory by the ADIF reader.
class MemoryHandle final : public platform::FileHandle {
public:
    explicit MemoryHandle(const std::string& bytes) : bytes_(bytes) {}
    platform::IoStatus read_at(std::uint64_t offset, void* buf, std::size_t len) override {
        if (offset >= bytes_.size()) return {0, 0};
        const std::size_t n = std::min<std::size_t>(len, bytes_.size() - offset);
        std::memcpy(buf, bytes_.data() + offset, n);
        return {0, n};
    }
    platform::IoStatus write_at(std::uint64_t, const void*, std::size_t) override { return {EROFS, 0}; }
    platform::IoStatus size(std::uint64_t& out) override {
        out = bytes_.size();
        return {};
    }
    platform::IoStatus truncate(std::uint64_t) override { return {EROFS, 0}; }
    platform::IoStatus sync() override { return {}; }
    platform::IoStatus close() override { return {}; }

private:
    const std::string& bytes_;
};

// A datagram holds one QSO; a few records at most are taken from one ADIF text.
constexpr int MAX_RECORDS = 16;

bool has_header_end(const std::string& text) {
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        if (text.size() - at < 5) break;
        std::string tag = text.substr(at, 5);
        for (char& c : tag) c = platform::upper(c);
        if (tag == "<EOH>") return true;
    }
    return false;
}

void read_adif(const std::string& given, Message& m) {
    // An ADI file that begins with "<" has no header by the standard; a text that begins with
    // its header fields and ends them with <EOH> is read as the header it means to be.
    const std::string text = !given.empty() && given[0] == '<' && has_header_end(given) ? "\n" + given : given;
    platform::File file(std::make_unique<MemoryHandle>(text));
    std::unique_ptr<adif::Reader> reader = adif::make_reader(file, adif::Format::Adi);
    adif::Record r;
    while (reader->next(r)) {
        if (m.qsos.size() == MAX_RECORDS) throw Broken{"too many records in one ADIF text"};
        if (!r.fields.empty()) m.qsos.push_back(std::move(r));
        r = adif::Record{};
    }
    if (m.qsos.empty()) throw Broken{"an ADIF text without a record"};
}

std::string date_field(std::int64_t seconds) {
    const platform::DateTime t = platform::utc_from_epoch_micros(seconds * 1000000);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", t.year, t.month, t.day);
    return buf;
}
std::string time_field(std::int64_t seconds) {
    const platform::DateTime t = platform::utc_from_epoch_micros(seconds * 1000000);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d%02d%02d", t.hour, t.minute, t.second);
    return buf;
}

std::string mhz_of_hz(std::uint64_t hz) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%llu.%06llu", static_cast<unsigned long long>(hz / 1000000),
                  static_cast<unsigned long long>(hz % 1000000));
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// WSJT-X's mode names that ADIF keeps as submodes of MFSK.
void add_mode(adif::Record& r, const std::string& mode) {
    std::string up = mode;
    for (char& c : up) c = platform::upper(c);
    static const char* const MFSK[] = {"FT4", "Q65", "FST4", "FST4W", "JS8", "FSK441"};
    for (const char* s : MFSK)
        if (up == s) {
            r.add("MODE", "MFSK");
            r.add("SUBMODE", up);
            return;
        }
    if (!up.empty()) r.add("MODE", up);
}

void read_qso_logged(Stream& s, Message& m) {
    adif::Record r;
    auto add = [&r](const char* name, const std::string& value) {
        if (!value.empty()) r.add(name, value);
    };
    const std::optional<std::int64_t> off = s.date_time("time off");
    const std::string call = s.text("DX call");
    const std::string grid = s.text("DX grid");
    const std::uint64_t hz = s.u64("Tx frequency");
    const std::string mode = s.text("mode");
    const std::string sent = s.text("report sent"), rcvd = s.text("report received");
    const std::string power = s.text("Tx power"), comments = s.text("comments"), name = s.text("name");
    // Programs of before the time on (WSJT-X 1.x) end here, their one time the QSO's.
    const std::optional<std::int64_t> on = s.at_end() ? std::nullopt : s.date_time("time on");
    // The trailing fields, as far as the sending program has them.
    std::string tail[6];
    const char* const TAIL_NAMES[6] = {"OPERATOR",   "STATION_CALLSIGN", "MY_GRIDSQUARE",
                                       "STX_STRING", "SRX_STRING",       "PROP_MODE"};
    for (int i = 0; i < 6 && !s.at_end(); ++i) tail[i] = s.text(TAIL_NAMES[i]);

    add("CALL", call);
    if (const std::optional<std::int64_t> start = on ? on : off) {
        r.add("QSO_DATE", date_field(*start));
        r.add("TIME_ON", time_field(*start));
    }
    if (off) {
        r.add("QSO_DATE_OFF", date_field(*off));
        r.add("TIME_OFF", time_field(*off));
    }
    add("GRIDSQUARE", grid);
    if (hz > 0) r.add("FREQ", mhz_of_hz(hz));
    add_mode(r, mode);
    add("RST_SENT", sent);
    add("RST_RCVD", rcvd);
    add("TX_PWR", power);
    add("COMMENT", comments);
    add("NAME", name);
    for (int i = 0; i < 6; ++i) add(TAIL_NAMES[i], tail[i]);
    m.qsos.push_back(std::move(r));
}

// The fields of the messages that hold no QSO, as WSJT-X lays them out; a message may end at
// any field boundary after its Id. JTDX lays out its status its own way, and nothing of these
// messages is taken: fields that do not follow the layout pass the message over all the same.
void read_other(Stream& s, std::uint32_t type) {
    enum Kind { U8, U32, U64, TEXT };
    static const Kind HEARTBEAT_FIELDS[] = {U32, TEXT, TEXT};
    static const Kind STATUS_FIELDS[] = {U64,  TEXT, TEXT, TEXT, TEXT, U8, U8, U8,  U32, U32,
                                         TEXT, TEXT, TEXT, U8,   TEXT, U8, U8, U32, U32, TEXT};
    const Kind* fields = nullptr;
    std::size_t count = 0;
    if (type == HEARTBEAT) {
        fields = HEARTBEAT_FIELDS;
        count = std::size(HEARTBEAT_FIELDS);
    } else if (type == STATUS) {
        fields = STATUS_FIELDS;
        count = std::size(STATUS_FIELDS);
    }
    for (std::size_t i = 0; i < count && !s.at_end(); ++i) {
        switch (fields[i]) {
            case U8: s.u8("a field"); break;
            case U32: s.u32("a field"); break;
            case U64: s.u64("a field"); break;
            case TEXT: s.text("a field"); break;
        }
    }
}

}  // namespace

bool is_utf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

Message decode_message(const std::uint8_t* data, std::size_t size) {
    Message m;
    try {
        Stream s(data, size);
        if (s.u32("no magic") != MAGIC) throw Broken{"not the magic number"};
        m.schema = s.u32("no schema");
        if (m.schema != 2 && m.schema != 3) throw Broken{"a schema other than 2 or 3"};
        m.type = s.u32("no message type");
        m.id = s.text("the Id");
        switch (m.type) {
            case QSO_LOGGED: read_qso_logged(s, m); break;
            case LOGGED_ADIF: {
                const std::string text = s.text("the ADIF text");
                read_adif(text, m);
                break;
            }
            default: try { read_other(s, m.type);
                } catch (const Broken&) {}
                break;
        }
        m.verdict = m.qsos.empty() ? Verdict::Other : Verdict::Qso;
    } catch (const Broken& b) {
        m.verdict = Verdict::Malformed;
        m.why = b.why;
        m.qsos.clear();
    } catch (const std::bad_alloc&) {
        m.verdict = Verdict::Malformed;
        m.why = "too large";
        m.qsos.clear();
    }
    return m;
}

}  // namespace tarnik::wsjtx
