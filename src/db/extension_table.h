// The extension table beside the log (TARNIK.DBX beside TARNIK.DBS): what the 58-byte QSO
// record has no room for. A dBASE III table of this system's own, one row per QSO that needs
// one, found by the QSO's natural key (the call sign bytes as stored, the date, the time and
// the band), never by record number, so that a sort, a pack or a join by any program keeps
// every row with its QSO. A log without the file is a log without extensions: nothing is
// created until a row is written, and the DOS files are never touched.
//
// Row (record data, after the deletion flag):
//   OFFSET  SIZE  FIELD      DESCRIPTION
//   0       10    KCALL      the QSO's CALLS, IGN and POTBL bytes as stored
//   10      8     KDATE      its date as YYYYMMDD (the stored bytes, the century bit applied)
//   18      5     KTIME      its time as HHMM and "U" (UTC) or "J" (JST)
//   23      6     KBAND      "B" and the band number 00-14 of its frequency, else the
//                            frequency text (6 characters)
//   29      20    CALL       the whole call sign when the record keeps only a part of it
//   49      18 x 4           per service (LoTW, eQSL, Club Log, QRZ): sent "Y" or blank, the
//                            date (YYYYMMDD, UTC) it was marked, confirmed "Y" or blank, its date
//                            (fields LOTWSENT LOTWSDATE LOTWRCVD LOTWRDATE, EQSL..., CLOG..., QRZ...)
//   121     200   FIELDS     ADIF fields without a home in the record, as ADI text (UTF-8):
//                            "<PROP_MODE:3>SAT<SAT_NAME:5>AO-91"
//                            and the originals of texts Shift-JIS cannot hold, with a
//                            digest of the text stored: "<NAME_INTL:7:=749c4ede>𠮷田"
#pragma once

#include "db/dbf_table.h"
#include "db/error_code.h"
#include "db/qso_record.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>

namespace tarnik {

constexpr std::size_t EXTENSION_KEY_LENGTH = 29;
constexpr std::size_t EXTENSION_CALL_MAX = 20;
constexpr std::size_t EXTENSION_FIELDS_MAX = 200;
constexpr std::size_t EXTENSION_DATA_LENGTH = 321;

enum class Service { Lotw, Eqsl, Clublog, Qrz };
constexpr int SERVICE_COUNT = 4;

struct ServiceState {
    bool sent = false;
    std::string sent_date;  // YYYYMMDD or empty
    bool confirmed = false;
    std::string confirmed_date;
    bool operator==(const ServiceState&) const = default;
};

struct ExtensionEntry {
    std::string call;  // the whole call sign, or empty when the record holds it
    std::array<ServiceState, SERVICE_COUNT> service{};
    std::string fields;  // ADI text of the fields without a home

    ServiceState& of(Service s) { return service[static_cast<std::size_t>(s)]; }
    const ServiceState& of(Service s) const { return service[static_cast<std::size_t>(s)]; }
    bool empty() const;
    bool operator==(const ExtensionEntry&) const = default;
};

// The table's name beside a QSO table: STEM.DBX (an existing file found whatever its case).
std::string extension_path_of(const std::string& qso_table_path);

// The natural key of a QSO (EXTENSION_KEY_LENGTH bytes), from the record or its 57 data bytes.
std::string extension_key(const QsoRecord& rec);
std::string extension_key_of_data(const std::uint8_t* data);

// Today's date in UTC as YYYYMMDD.
std::string utc_date_today();

using ExtensionRows = std::unordered_map<std::string, ExtensionEntry>;

// Reads every row (a later row of the same key wins). A missing file is no row and OK;
// an unreadable one its code (the rows read so far are kept).
ErrorCode extension_load(const std::string& path, ExtensionRows& out);

// The table open for writing, its rows' places by key.
class ExtensionTable {
public:
    ExtensionTable() = default;
    ~ExtensionTable();
    ExtensionTable(const ExtensionTable&) = delete;
    ExtensionTable& operator=(const ExtensionTable&) = delete;

    // Opens the table at path, creating it when missing. A torn row at the end (a crash in an
    // append) is cut off.
    ErrorCode open(const std::string& path);
    bool is_open() const { return t_.is_open(); }
    const ExtensionEntry* find(const std::string& key) const;
    // The row of key becomes e: rewritten in place, or appended.
    ErrorCode put(const std::string& key, const ExtensionEntry& e);
    // Stores the header and makes the file durable.
    ErrorCode commit();
    ErrorCode close();

private:
    DbfTable t_;
    std::unordered_map<std::string, std::pair<std::uint32_t, ExtensionEntry>> rows_;
};

// Rewrites the table with only the rows whose key is in keep (written beside and renamed in).
// Nothing is done without the file or when every row is kept; removed (when given) counts
// the rows dropped.
ErrorCode extension_keep_rows(const std::string& path, const std::set<std::string>& keep,
                              std::uint32_t* removed = nullptr);
// The rows of changes (by key) replaced or added, the table written beside and renamed in as a
// whole: after a crash it is as it was or has every change.
ErrorCode extension_update(const std::string& path, const ExtensionRows& changes);
// After a pack: drops the rows of QSOs the table no longer holds.
ErrorCode extension_drop_orphans(const std::string& path, DbfTable& qso);
// Adds the rows of the table at from whose key is in keys to the table at to (a join).
ErrorCode extension_copy_rows(const std::string& from, const std::string& to, const std::set<std::string>& keys);
// Copies the file whole to to (the backup), durably; nothing when from is missing, and a
// stale to is removed then.
ErrorCode extension_copy_file(const std::string& from, const std::string& to);
// Every row of the table at from into the table at to, replacing rows of the same key (a
// restore: the rows of QSOs the backup does not hold stay, harmless). Nothing when from is
// missing.
ErrorCode extension_merge_file(const std::string& from, const std::string& to);

// The check of tarnik_check.
struct ExtensionCheck {
    bool present = false;
    std::string problem;  // why the file cannot be read as the extension table ("" when fine)
    std::uint32_t rows = 0;
    std::uint32_t orphans = 0;  // rows whose QSO is gone: harmless, dropped by the next pack
};
ExtensionCheck extension_check(const std::string& path, const std::string& qso_table_path);

}  // namespace tarnik
