#include "exchange/adif_files.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "exchange/adif_text.h"
#include "platform/version.h"
#include "platform/text.h"

namespace tarnik::adif {

Format format_of_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::Adi;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = platform::upper(c);
    return ext == "ADX" ? Format::Adx : Format::Adi;
}

// Replaces the used-up block with the next one; get() and peek() come here when pos_ has reached
// len_. A read of zero bytes is the end of the file. An error is kept in err_, and since pos_
// still equals len_ then, later calls come back here and fail at once without reading again.
bool ByteSource::fill() {
    if (err_) return false;
    platform::IoStatus st = file_.read_at(offset_, buf_.data(), buf_.size());
    if (!st.ok()) {
        err_ = st.err;
        return false;
    }
    offset_ += st.count;
    pos_ = 0;
    len_ = st.count;
    return len_ > 0;
}

std::size_t ByteSource::take(std::size_t n, std::string& out, std::size_t keep) {
    if (n <= keep && n <= len_ - pos_) {  // mostly: a short value wholly in the buffer
        out.append(buf_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t done = 0;
    while (done < n) {
        if (pos_ == len_ && !fill()) break;
        const std::size_t part = std::min(n - done, len_ - pos_);
        if (done < keep) out.append(buf_.data() + pos_, std::min(part, keep - done));
        pos_ += part;
        done += part;
    }
    return done;
}

namespace {

using platform::upper;

// The number of continuation bytes a UTF-8 lead byte wants.
int continuation_bytes(unsigned char b) {
    // The high bits of the lead byte tell the length: 0xE3 & 0xF0 is 0xE0, so two more bytes
    // follow. ASCII and continuation bytes fall through to 0.
    if ((b & 0xE0) == 0xC0) return 1;
    if ((b & 0xF0) == 0xE0) return 2;
    if ((b & 0xF8) == 0xF0) return 3;
    return 0;
}

// ---- ADI --------------------------------------------------------------------------------------

// A field name's byte in upper case, or 0 for a byte no name holds (control bytes and blanks,
// ",", "{", "}", and every byte from 0x80).
const std::array<char, 256> NAME_CHARS = [] {
    std::array<char, 256> t{};
    for (int b = 0x21; b < 0x80; ++b)
        if (b != ',' && b != '{' && b != '}')
            t[static_cast<std::size_t>(b)] =
                b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : static_cast<char>(b);
    return t;
}();

// NAME_CHARS without ":", "<" and ">", the bytes that end a name.
const std::array<char, 256> PLAIN_NAME_CHARS = [] {
    std::array<char, 256> t = NAME_CHARS;
    t[':'] = t['<'] = t['>'] = 0;
    return t;
}();

constexpr std::size_t MAX_VALUE = 64 * 1024;

class AdiReader : public Reader {
public:
    explicit AdiReader(platform::File& f) : src_(f) {}

    bool next(Record& out) override {
        // The fields of the record before are filled again in place (no allocation for most).
        std::size_t n = 0;
        if (!started_) skip_header();
        for (;;) {
            // The tag's name straight into the next field's room when there is one.
            std::string& name = n < out.fields.size() ? out.fields[n].name : name_;
            // Text between fields and records, up to the next "<" (mostly a blank or a line end).
            const std::string_view ahead = src_.buffered();
            if (ahead.empty()) {
                out.keep_first(n);
                return n > 0;  // a last record without <EOR> still counts
            }
            std::size_t at = 0;
            while (at < ahead.size() && at < 16 && ahead[at] != '<') ++at;
            if (at == 16) {
                const void* lt = std::memchr(ahead.data() + at, '<', ahead.size() - at);
                at = lt ? static_cast<std::size_t>(static_cast<const char*>(lt) - ahead.data()) : ahead.size();
            }
            if (at == ahead.size()) {
                src_.skip(ahead.size());
                continue;
            }
            src_.skip(at + 1);
            std::size_t len = 0;
            bool has_length = false;
            if (!read_tag(name, has_length, len)) continue;
            if (!has_length) {
                if (name == "EOR") {
                    if (n == 0) continue;
                    out.keep_first(n);
                    maybe_header_ = false;
                    return true;
                }
                // A header that begins with a field (<ADIF_VERS:3>2.2, as some programs write):
                // what came before its <EOH> is no QSO.
                if (name == "EOH" && maybe_header_) {
                    n = 0;
                    maybe_header_ = false;
                }
                continue;  // <EOH> again, or a tag without data
            }
            // No field of a QSO is long: what a value holds past 64 KiB is read and dropped.
            std::string* slot = nullptr;
            if (n < out.fields.size()) {
                slot = &out.fields[n].value;
                slot->clear();
            } else {
                slot = &out.add_empty(name);
            }
            ++n;
            std::string& value = *slot;
            if (len > value.capacity()) value.reserve(len < 4096 ? len : 4096);
            src_.take(len, value, MAX_VALUE);
            complete_character(value);
        }
    }
    int error() const override { return src_.error(); }

private:
    // A file whose first character is "<" has no header; otherwise everything up to <EOH> is
    // the header (a file without <EOH> then holds no record). A file that starts with "<" may still
    // begin with header fields: next() drops what comes before an <EOH> that precedes every <EOR>.
    void skip_header() {
        started_ = true;
        if (src_.peek() == '<') {
            maybe_header_ = true;
            return;
        }
        for (;;) {
            const int c = src_.get();
            if (c < 0) return;
            if (c != '<') continue;
            std::string name;
            std::size_t len = 0;
            bool has_length = false;
            if (read_tag(name, has_length, len) && name == "EOH") return;
        }
    }

    // After "<": NAME[:LENGTH[:TYPE]]">". False for what is not a tag (the bytes read are
    // dropped as text between fields). has_length tells whether a length came.
    bool read_tag(std::string& name, bool& has_length, std::size_t& length) {
        has_length = false;
        length = 0;
        if (read_plain_tag(name, has_length, length)) return true;
        name.clear();
        // Mostly the whole tag is in the buffer: taken in one go up to its ">".
        std::string_view raw;
        const std::string_view ahead = src_.buffered();
        const std::size_t look = ahead.size() < 201 ? ahead.size() : 201;
        // The first ">" within reach, then no "<" before it.
        std::size_t stop = look, first_colon = std::string_view::npos;
        if (const void* gt = std::memchr(ahead.data(), '>', look))
            stop = static_cast<std::size_t>(static_cast<const char*>(gt) - ahead.data());
        if (const void* lt = std::memchr(ahead.data(), '<', stop))
            stop = static_cast<std::size_t>(static_cast<const char*>(lt) - ahead.data());
        if (const void* colon = std::memchr(ahead.data(), ':', stop))
            first_colon = static_cast<std::size_t>(static_cast<const char*>(colon) - ahead.data());
        if (stop < look) {
            if (ahead[stop] == '<') {
                src_.skip(stop);
                return false;
            }
            raw = ahead.substr(0, stop);
            src_.skip(stop + 1);
        } else if (look == 201) {
            src_.skip(201);  // 201 bytes without "<" or ">": no tag
            return false;
        } else {
            std::string& kept = tag_;  // the tag runs past the buffer: byte by byte
            kept.clear();
            for (;;) {
                const int c = src_.peek();
                if (c < 0 || c == '<') return false;
                src_.get();
                if (c == '>') break;
                kept += static_cast<char>(c);
                if (kept.size() > 200) return false;
            }
            raw = kept;
            first_colon = raw.find(':');
        }
        const std::size_t colon = first_colon;
        const std::size_t name_end = colon == std::string_view::npos ? raw.size() : colon;
        if (name_end == 0) return false;
        name.resize(name_end);
        char* out = name.data();
        for (std::size_t i = 0; i < name_end; ++i) {
            const char c = NAME_CHARS[static_cast<unsigned char>(raw[i])];
            if (c == 0) return false;
            out[i] = c;
        }
        if (colon == std::string_view::npos) return true;
        const std::size_t colon2 = raw.find(':', colon + 1);
        const std::size_t end = colon2 == std::string_view::npos ? raw.size() : colon2;
        if (end == colon + 1 || end - colon - 1 > 9) return false;
        std::size_t len = 0;
        for (std::size_t i = colon + 1; i < end; ++i) {
            const char d = raw[i];
            if (d < '0' || d > '9') return false;
            len = len * 10 + static_cast<std::size_t>(d - '0');
        }
        has_length = true;
        length = len;
        return true;
    }

    // The common tag, wholly in the buffer and read in one pass: a name of plain name bytes,
    // then ">" or ":" and one to nine digits, then ">" or ":TYPE>", the ">" within 200 bytes
    // and no "<" before it. The name is written only when it differs from what the field held
    // (mostly the record before had the same fields). False, with nothing taken, for any
    // other tag: read_tag then reads it the long way.
    bool read_plain_tag(std::string& name, bool& has_length, std::size_t& length) {
        const std::string_view ahead = src_.buffered();
        const char* p = ahead.data();
        const std::size_t size = ahead.size() < 201 ? ahead.size() : 201;
        char upper_name[201];
        std::size_t i = 0;
        for (; i < size; ++i) {
            const char u = PLAIN_NAME_CHARS[static_cast<unsigned char>(p[i])];
            if (u == 0) break;
            upper_name[i] = u;
        }
        if (i == 0 || i == size || (p[i] != ':' && p[i] != '>')) return false;
        const std::size_t name_len = i;
        std::size_t len = 0;
        bool with_length = false;
        if (p[i] == ':') {
            const std::size_t digits = ++i;
            for (; i < size && p[i] >= '0' && p[i] <= '9'; ++i) len = len * 10 + static_cast<std::size_t>(p[i] - '0');
            if (i == digits || i - digits > 9 || i == size) return false;
            if (p[i] == ':') {
                for (++i; i < size && p[i] != '>' && p[i] != '<'; ++i) {}
                if (i == size || p[i] == '<') return false;
            } else if (p[i] != '>') {
                return false;
            }
            with_length = true;
        }
        if (name.size() != name_len || std::memcmp(name.data(), upper_name, name_len) != 0)
            name.assign(upper_name, name_len);
        has_length = with_length;
        length = len;
        src_.skip(i + 1);
        return true;
    }

    // When the length ended inside a UTF-8 character, the rest of it belongs to the value.
    void complete_character(std::string& value) {
        // Walks back over the continuation bytes at the end of the value to its last lead byte. A
        // value cut after E3 81 has back = 1; E3 wants 2, so one more byte is read.
        std::size_t i = value.size();
        int back = 0;
        // Three steps are enough, as the longest UTF-8 character has three continuation bytes.
        while (i > 0 && back < 3 && (static_cast<unsigned char>(value[i - 1]) & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i == 0) return;
        const auto lead = static_cast<unsigned char>(value[i - 1]);
        // Zero after an ASCII character or a whole one, and negative after stray continuation
        // bytes; in both cases the loop does not run.
        int missing = continuation_bytes(lead) - back;
        while (missing-- > 0) {
            const int c = src_.peek();
            // Checked with peek() so that a byte which does not continue the character, such as
            // the "<" of the next tag, is left for next().
            if (c < 0 || (c & 0xC0) != 0x80) return;
            value += static_cast<char>(src_.get());
        }
    }

    ByteSource src_;
    bool started_ = false;
    bool maybe_header_ = false;  // the file began with "<": an <EOH> before the first <EOR> ends a header
    std::string tag_, name_;
};

// ---- ADX --------------------------------------------------------------------------------------

class AdxReader : public Reader {
public:
    explicit AdxReader(platform::File& f) : src_(f) {}

    // Works in two steps: tags are passed over up to an opening RECORD, then each opening tag
    // inside it becomes a field whose value is the text up to the tag that follows.
    bool next(Record& out) override {
        out.fields.clear();
        // Up to the next <RECORD>.
        for (;;) {
            Tag t;
            if (!next_tag(t, nullptr)) return false;
            // An empty <RECORD/> holds no fields and is passed over.
            if (t.name == "RECORD" && !t.closing && !t.empty) break;
        }
        for (;;) {
            Tag t;
            // A file that ends inside a record still gives the fields read so far.
            if (!next_tag(t, nullptr)) return !out.fields.empty();
            if (t.closing) {
                if (t.name == "RECORD") return true;
                continue;
            }
            if (t.name == "RECORD") {
                // A record that was never closed ends where the next begins.
                pending_record_ = true;
                return true;
            }
            std::string name = t.name;
            // Folds the attributes into one flat name: PROGRAMID="x" with FIELDNAME="note" becomes
            // APP_X_NOTE. This is the form that Writer::write() splits again for the program's own
            // fields.
            if (name == "APP") name = "APP_" + upper(t.attr("PROGRAMID")) + "_" + upper(t.attr("FIELDNAME"));
            else if (name == "USERDEF") name = "USERDEF_" + upper(t.attr("FIELDNAME"));
            // An empty element has no text and no closing tag; asking next_tag() for one would
            // swallow the tag of the next field.
            if (t.empty) {
                out.add(std::move(name), "");
                continue;
            }
            std::string text;
            Tag end;
            // The text goes to `text` and the tag that ended it to `end`. At the end of the file
            // the text gathered so far is still kept.
            if (!next_tag(end, &text)) {
                out.add(std::move(name), xml_unescaped(text));
                return true;
            }
            out.add(std::move(name), xml_unescaped(text));
            // The value ran into the start of the next record. That tag is already consumed, so
            // pending_record_ keeps it for the next call of next().
            if (!end.closing && end.name == "RECORD") {
                pending_record_ = true;
                return true;
            }
        }
    }
    int error() const override { return src_.error(); }

private:
    struct Tag {
        std::string name;  // upper case
        bool closing = false, empty = false;
        std::string attrs;
        // The key must be given in upper case. The search runs over an upper-case copy, while the
        // value is cut from attrs at the same positions and so keeps its own case. An attribute
        // that is not found gives an empty string.
        std::string attr(const std::string& key) const {
            const std::string u = upper(attrs);
            std::size_t p = 0;
            while ((p = u.find(key, p)) != std::string::npos) {
                std::size_t q = p + key.size();
                while (q < u.size() && u[q] == ' ') ++q;
                // The key must stand at the start or after a blank and be followed by "=", so a
                // search for NAME does not stop inside FIELDNAME.
                if ((p == 0 || u[p - 1] == ' ') && q < u.size() && u[q] == '=') {
                    ++q;
                    while (q < u.size() && u[q] == ' ') ++q;
                    if (q < u.size() && (u[q] == '"' || u[q] == '\'')) {
                        // The value ends at the same kind of quote that opened it; the other kind
                        // may occur inside.
                        const std::size_t e = u.find(u[q], q + 1);
                        if (e != std::string::npos) return xml_unescaped(attrs.substr(q + 1, e - q - 1));
                    }
                }
                p = q;
            }
            return {};
        }
    };

    // The next element tag; the text before it is added to *text when given. Comments,
    // processing instructions and declarations are passed over; CDATA counts as text.
    bool next_tag(Tag& t, std::string* text) {
        // Gives back the RECORD tag that next() ran into earlier, before any further byte is read.
        if (pending_record_) {
            pending_record_ = false;
            t = Tag{};
            t.name = "RECORD";
            return true;
        }
        for (;;) {
            int c = src_.get();
            if (c < 0) return false;
            if (c != '<') {
                if (text && text->size() < MAX_VALUE) *text += static_cast<char>(c);
                continue;
            }
            std::string raw;
            bool in_quote = false;
            char quote = 0;
            for (;;) {
                c = src_.get();
                if (c < 0) return false;
                // Inside quotes a ">" belongs to the attribute value: FIELDNAME="A>B" does not end
                // the tag at A.
                if (in_quote) {
                    if (c == quote) in_quote = false;
                } else if (c == '"' || c == '\'') {
                    in_quote = true;
                    quote = static_cast<char>(c);
                } else if (c == '>') {
                    // raw holds the text without its "<", so a comment begins with "!--" and is
                    // over when it ends in "--". The minimum of 5 keeps the opening dashes from
                    // counting as the closing ones: "<!-->" has only 3 characters here and goes
                    // on.
                    if (raw.rfind("!--", 0) == 0 && !(raw.size() >= 5 && raw.compare(raw.size() - 2, 2, "--") == 0)) {
                        raw += '>';
                        continue;  // ">" inside a comment
                    }
                    // The same for CDATA: eight characters of opening and two of "]]" make at
                    // least 10.
                    if (raw.rfind("![CDATA[", 0) == 0 &&
                        !(raw.size() >= 10 && raw.compare(raw.size() - 2, 2, "]]") == 0)) {
                        raw += '>';
                        continue;
                    }
                    break;
                }
                raw += static_cast<char>(c);
                if (raw.size() > (1u << 20)) return false;
            }
            if (raw.rfind("![CDATA[", 0) == 0) {
                // The callers unescape the whole text, so CDATA, which is literal, is escaped
                // first; an "&amp;" written inside it then comes out unchanged.
                if (text) *text += xml_escaped(raw.substr(8, raw.size() - 10));
                continue;
            }
            if (raw.empty() || raw[0] == '!' || raw[0] == '?') continue;
            t = Tag{};
            std::size_t i = 0;
            if (raw[0] == '/') {
                t.closing = true;
                i = 1;
            }
            if (!raw.empty() && raw.back() == '/') {
                t.empty = true;
                raw.pop_back();
            }
            if (i > raw.size()) i = raw.size();  // "</>": neither a name nor anything after it
            std::size_t e = i;
            while (e < raw.size() && raw[e] != ' ' && raw[e] != '\t' && raw[e] != '\r' && raw[e] != '\n') ++e;
            t.name = upper(raw.substr(i, e - i));
            t.attrs = raw.substr(e);
            // attr() looks for blanks alone between attributes, so other white space is turned
            // into blanks here.
            for (char& ch : t.attrs)
                if (ch == '\t' || ch == '\r' || ch == '\n') ch = ' ';
            return true;
        }
    }

    ByteSource src_;
    // Set when a RECORD tag was consumed before its turn; next_tag() hands it out first and clears
    // it.
    bool pending_record_ = false;
};

}  // namespace

// The reader keeps a reference to the file, so the file must outlive it.
std::unique_ptr<Reader> make_reader(platform::File& file, Format format) {
    if (format == Format::Adx) return std::make_unique<AdxReader>(file);
    return std::make_unique<AdiReader>(file);
}

namespace {
// The open file a reader reads, kept alive with it.
class OwningReader : public Reader {
public:
    // inner_ is built on the member file_, not on the parameter, which is empty after the move.
    OwningReader(platform::File f, Format format) : file_(std::move(f)), inner_(make_reader(file_, format)) {}
    bool next(Record& out) override { return inner_->next(out); }
    int error() const override { return inner_->error(); }

private:
    // Must stay declared before inner_: members are built in this order and destroyed in reverse,
    // so the reader never outlasts its file.
    platform::File file_;
    std::unique_ptr<Reader> inner_;
};
}  // namespace

std::unique_ptr<Reader> open_reader(const std::string& path, Format format, int& err) {
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, err);
    if (!f.is_open()) return nullptr;
    return std::make_unique<OwningReader>(std::move(f), format);
}

// ---- writing ----------------------------------------------------------------------------------

namespace {
std::string timestamp_utc() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    ::gmtime_r(&now, &t);
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d %02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
    return buf;
}

void adi_field(std::string& out, std::string_view name, std::string_view value) { append_adi_field(out, name, value); }
}  // namespace

namespace {
// "<NAME:LENGTH>" then value_room bytes, written in place at the end of out; where the room begins.
char* put_adi_tag(std::string& out, std::string_view name, std::size_t length, std::size_t value_room) {
    char digits[24];
    char* d = digits + sizeof digits;
    std::size_t n = length;
    do {
        *--d = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    const std::size_t nd = static_cast<std::size_t>(digits + sizeof digits - d);
    const std::size_t at = out.size();
    out.resize(at + name.size() + nd + 3 + value_room);
    char* p = out.data() + at;
    *p++ = '<';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = ':';
    std::memcpy(p, d, nd);
    p += nd;
    *p++ = '>';
    return p;
}
}  // namespace

namespace {
// "<NAME:LENGTH>" at p (room for name.size() + 23 bytes); the end of what was written.
char* adi_tag_at(char* p, std::string_view name, std::size_t length) {
    *p++ = '<';
    std::memcpy(p, name.data(), name.size());
    p += name.size();
    *p++ = ':';
    if (length < 10) {
        *p++ = static_cast<char>('0' + length);
    } else if (length < 100) {
        *p++ = static_cast<char>('0' + length / 10);
        *p++ = static_cast<char>('0' + length % 10);
    } else {
        char digits[24];
        char* d = digits + sizeof digits;
        do {
            *--d = static_cast<char>('0' + length % 10);
            length /= 10;
        } while (length != 0);
        const std::size_t nd = static_cast<std::size_t>(digits + sizeof digits - d);
        std::memcpy(p, d, nd);
        p += nd;
    }
    *p++ = '>';
    return p;
}
}  // namespace

void append_adi_field(std::string& out, std::string_view name, std::string_view value) {
    // A field of an export is short: formed on the stack and appended in one copy, since this
    // runs some twenty times for every QSO.
    char text[256];
    if (name.size() + value.size() + 25 <= sizeof text) {
        char* p = adi_tag_at(text, name, value.size());
        if (!value.empty()) std::memcpy(p, value.data(), value.size());
        p += value.size();
        *p++ = ' ';
        out.append(text, static_cast<std::size_t>(p - text));
        return;
    }
    char* p = put_adi_tag(out, name, value.size(), value.size() + 1);
    if (!value.empty()) std::memcpy(p, value.data(), value.size());
    p[value.size()] = ' ';
}

void append_adi_tag(std::string& out, std::string_view name, std::size_t length) {
    char text[128];
    if (name.size() + 25 <= sizeof text) {
        out.append(text, static_cast<std::size_t>(adi_tag_at(text, name, length) - text));
        return;
    }
    put_adi_tag(out, name, length, 0);
}

Writer::Writer(std::string path, Format format) : path_(std::move(path)), format_(format) {}

int Writer::open() {
    if (const int err = out_.open(path_)) return err;
    const std::string version = PROGRAM_VERSION;
    std::string h;
    if (format_ == Format::Adi) {
        h = "Kolvo TARNIK ADIF export\r\n";
        adi_field(h, "ADIF_VER", ADIF_VERSION);
        adi_field(h, "PROGRAMID", std::string(PROGRAM_ID));
        adi_field(h, "PROGRAMVERSION", version);
        adi_field(h, "CREATED_TIMESTAMP", timestamp_utc());
        h += "<EOH>\r\n";
    } else {
        h = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ADX>\r\n  <HEADER>\r\n"
            "    <ADIF_VER>" +
            std::string(ADIF_VERSION) + "</ADIF_VER>\r\n    <PROGRAMID>" + std::string(PROGRAM_ID) +
            "</PROGRAMID>\r\n"
            "    <PROGRAMVERSION>" +
            version +
            "</PROGRAMVERSION>\r\n"
            "    <CREATED_TIMESTAMP>" +
            timestamp_utc() + "</CREATED_TIMESTAMP>\r\n  </HEADER>\r\n  <RECORDS>\r\n";
    }
    return put(h);
}

int Writer::write(const Record& r) {
    std::string& s = line_;
    s.clear();
    if (format_ == Format::Adi) {
        for (const Field& f : r.fields) adi_field(s, f.name, f.value);
        s += "<EOR>\r\n";
    } else {
        s += "    <RECORD>\r\n";
        const std::string app = "APP_" + std::string(PROGRAM_ID) + "_";
        for (const Field& f : r.fields) {
            if (f.name.rfind(app, 0) == 0) {
                s += "      <APP PROGRAMID=\"" + std::string(PROGRAM_ID) + "\" FIELDNAME=\"" +
                     f.name.substr(app.size()) + "\" TYPE=\"S\">" + xml_escaped(f.value) + "</APP>\r\n";
            } else {
                s += "      <" + f.name + ">" + xml_escaped(f.value) + "</" + f.name + ">\r\n";
            }
        }
        s += "    </RECORD>\r\n";
    }
    return put(s);
}

int Writer::write_adi(const std::string& text) { return put(text); }

int Writer::put(const std::string& text) { return out_.write(text); }

int Writer::commit() {
    if (format_ == Format::Adx)
        if (int e = put("  </RECORDS>\r\n</ADX>\r\n")) return e;
    return out_.commit();
}

}  // namespace tarnik::adif
