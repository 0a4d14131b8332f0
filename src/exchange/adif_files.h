// Reading and writing ADIF files: ADI (tagged text) and ADX (XML), record by record.
//
// Readers take what other programs write: a header or none, field names in any case, a type
// indicator after the length, user-defined and application fields, text between records, a
// file that ends without its last <EOR>. A length that ends inside a UTF-8 character takes the
// rest of that character. Writers give ADIF_VERSION: ADI in ASCII only, ADX in UTF-8.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/adif_record.h"
#include "platform/file.h"
#include "platform/output_file.h"

namespace tarnik::adif {

// The ADIF version the files are written to: every field and enumeration value the export
// writes is one of that version's.
inline constexpr const char* ADIF_VERSION = "3.1.6";

enum class Format { Adi, Adx };
// By the file name's final extension: ".adx" (any case) is ADX, anything else ADI.
Format format_of_name(const std::string& path);

// Buffered reading of a file from its start.
class ByteSource {
public:
    explicit ByteSource(platform::File& f) : file_(f) {}
    // The next byte, or -1 at the end (or after a read error: error() then says so).
    int get() {
        if (pos_ == len_ && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_++]);
    }
    int peek() {
        if (pos_ == len_ && !fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    // The next n bytes (fewer at the end), of which the first `keep` go to the end of out.
    // Returns how many were read.
    std::size_t take(std::size_t n, std::string& out, std::size_t keep);
    int error() const { return err_; }
    // The bytes read but not yet taken (refilled when there are none), and taking n of them.
    std::string_view buffered() {
        if (pos_ == len_) fill();
        return std::string_view(buf_.data() + pos_, len_ - pos_);
    }
    void skip(std::size_t n) { pos_ += n; }

private:
    bool fill();
    platform::File& file_;
    std::vector<char> buf_ = std::vector<char>(1 << 20);
    std::size_t pos_ = 0, len_ = 0;
    std::uint64_t offset_ = 0;
    int err_ = 0;
};

class Reader {
public:
    virtual ~Reader() = default;
    // The next record; false at the end of the file.
    virtual bool next(Record& out) = 0;
    // errno of a failed read (0: none).
    virtual int error() const = 0;
};

// Opens path and gives the reader of its format; null and err set when it does not open.
std::unique_ptr<Reader> open_reader(const std::string& path, Format format, int& err);

// The reader of a file already open (tests and the fuzz target).
std::unique_ptr<Reader> make_reader(platform::File& file, Format format);

// One field as the ADI writer gives it: "<NAME:LENGTH>VALUE " (the length in bytes); the tag
// alone for a value the caller appends itself, then its blank.
void append_adi_field(std::string& out, std::string_view name, std::string_view value);
void append_adi_tag(std::string& out, std::string_view name, std::size_t length);

// Writes the records to a file under a fresh name beside the target; commit() syncs it and
// renames it over the target (the folder synced too), so an interrupted export never leaves
// half a file in place of a whole one.
class Writer {
public:
    Writer(std::string path, Format format);
    ~Writer() = default;  // an uncommitted file is removed
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // 0 or errno.
    int open();
    int write(const Record& r);
    // A record already in ADI text, as write gives it (an ADI file only).
    int write_adi(const std::string& text);
    int commit();

private:
    int put(const std::string& text);

    std::string path_;
    Format format_;
    std::string line_;  // a record's text, its room kept from one record to the next
    platform::OutputFile out_;
};

}  // namespace tarnik::adif
