// Loading, storing and creating the settings file.
#include "settings/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "db/definition_chooser.h"
#include "platform/durable_file.h"
#include "platform/file.h"
#include "platform/text.h"

namespace tarnik {

namespace sf = settings_field;

// Upper bounds for the export widths, in item order. clamp_main_record cuts larger values to them,
// and a new settings file takes them as its widths.
const std::array<std::uint8_t, EXPORT_ITEM_COUNT> EXPORT_WIDTH_LIMITS = {7, 3,  6,  5, 3,  3,  7, 3, 6,
                                                                         6, 12, 28, 1, 54, 54, 1, 1};

namespace {

constexpr const char* SYSTEM_KEY_TEXT = "Kolvo TARNIK";

// Reads the data of record n; a record that cannot be read is blank, never a partial read.
SettingsRecord read_record_or_blank(DbfTable& t, std::uint32_t n) {
    SettingsRecord r;
    if (n > t.record_count() || dbf_read(t, n, r.data()) != err::OK) return blank_settings_record();
    return r;
}

// A choice of two: "*" or a blank. A control byte (a file written by some other tool) reads
// as the blank; any other byte as "*", which is what the settings screen shows for it.
void clamp_toggle(char& c) {
    // Compared as unsigned, because where char is signed a byte from 0x80 up would be negative and
    // end as a blank instead of "*".
    const auto b = static_cast<unsigned char>(c);
    if (b == '*' || b == ' ') return;
    c = b < 0x20 ? ' ' : '*';
}

// The bytes of record 1 whose meaning has a range: the five choices and the export widths.
void clamp_main_record(SettingsRecord& r) {
    char& printer = field_byte(r, sf::PRINTER_TYPE);
    const auto p = static_cast<unsigned char>(printer);
    // A blank (0x20) lies below '0' and becomes '0'; a letter such as 'A' lies above '2' and
    // becomes '2'.
    if (p < '0') printer = '0';
    else if (p > '2') printer = '2';
    clamp_toggle(field_byte(r, sf::QSL_PRINT_STYLE));
    clamp_toggle(field_byte(r, sf::TIME_ZONE));
    clamp_toggle(field_byte(r, sf::BACKUP_ON_EXIT));
    clamp_toggle(field_byte(r, sf::QSO_WRITE_TIMING));
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i) {
        char& w = r[sf::EXPORT_WIDTHS.offset - 1 + static_cast<std::size_t>(i)];
        const std::uint8_t limit = EXPORT_WIDTH_LIMITS[static_cast<std::size_t>(i)];
        // Widths are raw bytes, not digits. In a blank record each reads as 32, so an item limited
        // to 7 drops to 7 while one limited to 54 stays at 32.
        if (static_cast<unsigned char>(w) > limit) w = static_cast<char>(limit);
    }
}

// Lower-case letters and blanks also give 'A'.
char drive_letter(char c) { return (c >= 'A' && c <= 'Z') ? c : 'A'; }

}  // namespace

// Field offsets count the deletion flag as 0, and the record array starts after it, hence the - 1.
// The result keeps its trailing blanks.
std::string field_text(const SettingsRecord& r, SettingsField f) {
    return std::string(r.data() + f.offset - 1, f.width);
}

// Text longer than the field is cut and shorter text is padded, so nothing of the old value
// remains: "73" in a field of width 4 becomes "73" and two blanks. The text must not point into
// the field being written, since memcpy does not allow overlap.
void set_field_text(SettingsRecord& r, SettingsField f, std::string_view text) {
    char* at = r.data() + f.offset - 1;
    const std::size_t n = std::min(text.size(), f.width);
    std::memcpy(at, text.data(), n);
    std::memset(at + n, ' ', f.width - n);
}

// Skips leading blanks and stops at the first byte that is no digit: "  12a" gives 12, while a
// blank field or "-5" gives 0. The digits must fit an int, which nine digits do.
int field_number(const SettingsRecord& r, SettingsField f) {
    const std::string text = field_text(r, f);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    int value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
    return value;
}

SettingsRecord blank_settings_record() {
    SettingsRecord r;
    r.fill(' ');
    return r;
}

// k counts from 0 and is not checked; a value outside the table would read neighbouring bytes.
std::string Settings::band_memory(int k) const {
    return std::string(main.data() + sf::BAND_MEMORY.offset - 1 + static_cast<std::size_t>(k) * BAND_MEMORY_WIDTH,
                       BAND_MEMORY_WIDTH);
}

// Unlike the band memory, i counts from 1, so the first text has i = 1.
std::string Settings::function_key_text(int i) const {
    return std::string(
        keys.data() + sf::FUNCTION_KEY_TEXTS.offset - 1 + static_cast<std::size_t>(i - 1) * FUNCTION_KEY_TEXT_WIDTH,
        FUNCTION_KEY_TEXT_WIDTH);
}

// Two bytes, low byte first: 0x34 then 0x12 gives 0x1234. Going through unsigned char keeps a byte
// of 0x80 or more from spreading its sign into the other half.
std::uint16_t Settings::edit_items() const {
    const auto lo = static_cast<unsigned char>(field_byte(keys, sf::EDIT_ITEMS));
    const auto hi = static_cast<unsigned char>(keys[sf::EDIT_ITEMS.offset]);
    return static_cast<std::uint16_t>(lo | (hi << 8));
}

namespace {

// With no default case, a compiler can warn when a new choice is not handled here; the return at
// the end serves QsoWriteTiming.
SettingsField choice_field(SettingsChoice c) {
    switch (c) {
        case SettingsChoice::QslPrintStyle: return sf::QSL_PRINT_STYLE;
        case SettingsChoice::PrinterType: return sf::PRINTER_TYPE;
        case SettingsChoice::TimeZone: return sf::TIME_ZONE;
        case SettingsChoice::BackupOnExit: return sf::BACKUP_ON_EXIT;
        case SettingsChoice::QsoWriteTiming: break;
    }
    return sf::QSO_WRITE_TIMING;
}

}  // namespace

char Settings::choice(SettingsChoice c) const { return field_byte(main, choice_field(c)); }
// Changes the record in memory only, without clamping; store_main_record puts it in the file, and
// printer_type follows at the next derive_main_settings.
void Settings::set_choice(SettingsChoice c, char byte) { field_byte(main, choice_field(c)) = byte; }

void Settings::set_band_memory(int k, std::string_view t) {
    set_field_text(main, {sf::BAND_MEMORY.offset + static_cast<std::size_t>(k) * BAND_MEMORY_WIDTH, BAND_MEMORY_WIDTH},
                   t);
}

void Settings::set_function_key_text(int i, std::string_view t) {
    set_field_text(keys,
                   {sf::FUNCTION_KEY_TEXTS.offset + static_cast<std::size_t>(i - 1) * FUNCTION_KEY_TEXT_WIDTH,
                    FUNCTION_KEY_TEXT_WIDTH},
                   t);
}

// The reverse of edit_items, low byte first. edit_item_flags keeps its old values until
// derive_key_settings runs.
void Settings::set_edit_items(std::uint16_t items) {
    field_byte(keys, sf::EDIT_ITEMS) = static_cast<char>(items & 0xFF);
    keys[sf::EDIT_ITEMS.offset] = static_cast<char>(items >> 8);
}

// Rebuilds the values computed from record 1, so it has to run again after those bytes change. A
// printer byte outside '0' to '2' counts as 0.
void derive_main_settings(Settings& s) {
    const auto p = static_cast<unsigned char>(field_byte(s.main, sf::PRINTER_TYPE));
    s.printer_type = p >= '0' && p <= '2' ? p - '0' : 0;
    s.left_margin = field_number(s.main, sf::LEFT_MARGIN);
    s.log_list_definition = platform::trimmed(field_text(s.main, sf::LOG_LIST_DEFINITION));
}

// Needs both the keys and the area record in place, as the QSL definition comes from the latter.
// Slot 0 holds a fixed text, and the stored texts fill the slots from 1.
void derive_key_settings(Settings& s) {
    s.function_key_strings[0] = SYSTEM_KEY_TEXT;
    for (int i = 1; i <= FUNCTION_KEY_TEXT_COUNT; ++i) {
        std::string text = s.function_key_text(i);
        // The text ends before the first ";": "TNX QSO;" gives "TNX QSO" and ";" alone gives an
        // empty string. Without a ";" the full width stays, blanks included.
        if (std::size_t semi = text.find(';'); semi != std::string::npos) text.resize(semi);
        s.function_key_strings[static_cast<std::size_t>(i)] = text;
    }
    s.work_drive = drive_letter(field_byte(s.keys, sf::WORK_DRIVE));
    s.output_drive = drive_letter(field_byte(s.keys, sf::OUTPUT_DRIVE));
    // Bit i belongs to flag i: a value of 5 (binary 101) marks items 0 and 2 and leaves the others
    // blank.
    const std::uint16_t items = s.edit_items();
    for (int i = 0; i < EDIT_ITEM_COUNT; ++i)
        s.edit_item_flags[static_cast<std::size_t>(i)] = ((items >> i) & 1) ? '*' : ' ';
    s.qsl_definition = platform::trimmed(field_text(s.area, sf::QSL_DEFINITION));
}

// Fills the remarks, main and backup records; keys and area wait for load_settings_records_2_3.
// Opening may also write to the file, by repairing its count or appending records. The path must
// not refer to s.path itself, because s is reset before the path is copied.
ErrorCode load_settings(Settings& s, const std::string& path) {
    s = Settings{};
    s.path = path;

    DbfTable t;
    ErrorCode c = dbf_open(path, t);
    if (c == err::CANNOT_OPEN) c = dbf_open(path, t, DbfAccess::ReadOnly);  // read-only media
    if (c == err::TABLE_SIZE_MISMATCH) {
        // A crash while records were appended: the whole records on file count.
        c = t.access == DbfAccess::ReadWrite ? dbf_repair_count(t) : err::OK;
        if (c != err::OK) {
            t.dirty = 0;
            dbf_close(t);
            return c;
        }
    }
    if (c != err::OK) return c;
    // The field offsets hold only for this record length, so any other table is refused before a
    // record is read or appended.
    if (t.header.record_length != SETTINGS_RECORD_LENGTH) {
        dbf_close(t);
        return err::NOT_A_TABLE;
    }
    if (t.access == DbfAccess::ReadWrite) {
        // Records the file lacks take their defaults.
        const std::vector<SettingsRecord> defaults = default_settings_records();
        while (t.record_count() < SETTINGS_MIN_RECORDS) {
            // Record numbers start at 1 and the defaults at 0, so the current count is the index
            // of the first missing record: with two records on file, defaults[2] becomes record 3.
            if (ErrorCode a = dbf_append(t, defaults[t.record_count()].data()); a != err::OK) {
                dbf_close(t);
                return a;
            }
        }
    }

    s.remarks = read_record_or_blank(t, SETTINGS_REMARKS_RECORD);
    // Kept as the baseline that store_edited_records compares with.
    s.remarks_stored = s.remarks;
    s.main = read_record_or_blank(t, SETTINGS_MAIN_RECORD);
    // Clamping comes before deriving, so the derived values rest on bytes in range. It changes
    // memory only; the file keeps its bytes until record 1 is stored.
    clamp_main_record(s.main);
    derive_main_settings(s);
    s.backup = read_record_or_blank(t, SETTINGS_BACKUP_RECORD);
    return dbf_close(t);
}

// Reports no error: if the file cannot be opened or has another record length, both records stay
// blank and the drives become 'A'. s.path must already be set.
void load_settings_records_2_3(Settings& s) {
    s.keys = blank_settings_record();
    s.area = blank_settings_record();
    DbfTable t;
    ErrorCode c = dbf_open(s.path, t, DbfAccess::ReadOnly);
    // A size mismatch is accepted because nothing is written here, and a record that cannot be
    // read comes back blank.
    if (c == err::OK || c == err::TABLE_SIZE_MISMATCH) {
        if (t.header.record_length == SETTINGS_RECORD_LENGTH) {
            s.keys = read_record_or_blank(t, SETTINGS_KEYS_RECORD);
            s.area = read_record_or_blank(t, SETTINGS_AREA_RECORD);
        }
        dbf_close(t);
    }
    s.keys_stored = s.keys;
    s.area_stored = s.area;
    derive_key_settings(s);
}

// Makes a group of writes under one open and one commit. It stops at the first failure without
// undoing earlier writes, so part of the group may already be in the file. The byte pointers must
// stay valid until it returns.
ErrorCode settings_store(const std::string& path, const std::vector<SettingsWrite>& writes) {
    DbfTable t;
    if (ErrorCode c = dbf_open(path, t); c != err::OK) {
        if (t.is_open()) dbf_close(t);  // a size mismatch leaves it open, untouched
        return c;
    }
    if (t.header.record_length != SETTINGS_RECORD_LENGTH) {
        dbf_close(t);
        return err::NOT_A_TABLE;
    }
    ErrorCode c = err::OK;
    for (const SettingsWrite& w : writes) {
        c = dbf_write_bytes(t, w.record, w.bytes, w.offset, w.length);
        if (c != err::OK) break;
    }
    if (c == err::OK) c = dbf_commit(t);  // durable before the file is closed
    const ErrorCode closed = dbf_close(t);
    // The first error wins; a failure to close is reported only when everything before it
    // succeeded.
    return c != err::OK ? c : closed;
}

// Gives no value when the first load fails, but unreadable keys or area records come back blank
// without an error.
std::optional<Settings> read_settings(const std::string& path) {
    Settings s;
    if (load_settings(s, path) != err::OK) return std::nullopt;
    load_settings_records_2_3(s);
    return s;
}

// Leaves the records in memory untouched, so the caller has to change those itself.
ErrorCode Settings::store_bytes(std::uint32_t record, std::size_t offset, const void* bytes, std::size_t length) const {
    return settings_store(path, {{record, offset, bytes, length}});
}

namespace {

bool read_settings_bytes(const std::string& path, std::uint32_t record, std::size_t offset, void* bytes,
                         std::size_t length) {
    DbfTable t;
    const ErrorCode c = dbf_open(path, t, DbfAccess::ReadOnly);
    if (c != err::OK && c != err::TABLE_SIZE_MISMATCH) return false;
    const bool ok =
        t.header.record_length == SETTINGS_RECORD_LENGTH && dbf_read_bytes(t, record, bytes, offset, length);
    dbf_close(t);
    return ok;
}

}  // namespace

bool Settings::read_bytes(std::uint32_t record, std::size_t offset, void* bytes, std::size_t length) const {
    return read_settings_bytes(path, record, offset, bytes, length);
}

// A text area starts at offset 0, so it takes in the position of the deletion flag. After a failed
// read a fresh blank string is returned, as the buffer may have been partly filled.
std::string Settings::read_text_area(const SettingsTextArea& area) const {
    std::string bytes(area.length, ' ');
    if (!read_settings_bytes(path, area.record, 0, bytes.data(), area.length)) return std::string(area.length, ' ');
    return bytes;
}

// Longer text is cut to the area. Shorter text overwrites only its own length and leaves the old
// bytes after it, so pad it to clear the rest.
ErrorCode Settings::store_text_area(const SettingsTextArea& area, std::string_view bytes) {
    const std::string_view text = bytes.substr(0, area.length);
    return settings_store(path, {{area.record, 0, text.data(), text.size()}});
}

// Shows the bytes as the file has them, without the clamping applied to main; a file that cannot
// be opened gives a blank record.
SettingsRecord Settings::main_record_in_file() const {
    SettingsRecord r = blank_settings_record();
    read_settings_bytes(path, SETTINGS_MAIN_RECORD, 1, r.data(), SETTINGS_DATA_LENGTH);
    return r;
}

ErrorCode Settings::store_main_record() const {
    return settings_store(path, {{SETTINGS_MAIN_RECORD, 1, main.data(), SETTINGS_DATA_LENGTH}});
}

// No value means that nothing differed and the file was not opened, which a caller can tell apart
// from a successful store. Changed records go out together through one settings_store.
std::optional<ErrorCode> Settings::store_edited_records() {
    std::vector<SettingsWrite> writes;
    if (keys != keys_stored) writes.push_back({SETTINGS_KEYS_RECORD, 1, keys.data(), SETTINGS_DATA_LENGTH});
    if (area != area_stored) writes.push_back({SETTINGS_AREA_RECORD, 1, area.data(), SETTINGS_DATA_LENGTH});
    if (field_text(remarks, sf::REMARKS_AREA) != field_text(remarks_stored, sf::REMARKS_AREA))
        writes.push_back({SETTINGS_REMARKS_RECORD, sf::REMARKS_AREA.offset, remarks.data(), sf::REMARKS_AREA.width});
    if (writes.empty()) return std::nullopt;
    const ErrorCode c = settings_store(path, writes);
    // The baselines move only after success, so edits that failed to reach the file still count as
    // changed at the next call.
    if (c == err::OK) {
        keys_stored = keys;
        area_stored = area;
        remarks_stored = remarks;
    }
    return c;
}

namespace {

// The field's text in record 1, then its area in the file.
ErrorCode store_main_field(Settings& s, SettingsField f, std::string_view text) {
    // Memory changes first and keeps the new text even when the store fails.
    set_field_text(s.main, f, text);
    return settings_store(s.path, {{SETTINGS_MAIN_RECORD, f.offset, &field_byte(s.main, f), f.width}});
}

std::string left_aligned_number(long n) {
    char text[24];
    // Pads on the right to six columns: 42 becomes "42" and four blanks. A longer number is not
    // cut here but by the field width in set_field_text.
    std::snprintf(text, sizeof text, "%-6ld", n);
    return text;
}

}  // namespace

ErrorCode Settings::store_last_counted_record(std::string_view text) {
    return store_main_field(*this, sf::LAST_COUNTED_RECORD, text);
}

// With 120 stored, n = 45 writes 45, while n = 121 changes nothing. An equal n is written again
// and counts as success. False means either that there was nothing to lower (a blank or zero field
// included) or that the store failed.
bool Settings::lower_last_counted_record(std::uint32_t n) {
    const int now = field_number(main, sf::LAST_COUNTED_RECORD);
    if (now <= 0 || n > static_cast<std::uint32_t>(now)) return false;
    return store_last_counted_record(left_aligned_number(static_cast<long>(n % 1000000))) == err::OK;
}

ErrorCode Settings::store_log_list_start_number(long n) {
    return store_main_field(*this, sf::LOG_LIST_START_NUMBER, left_aligned_number(n));
}

ErrorCode Settings::store_qsl_start_number(long n) {
    return store_main_field(*this, sf::QSL_START_NUMBER, left_aligned_number(n));
}

// Each width goes in as one raw byte, so 7 is stored as 0x07 and not as the digit. The limits are
// not applied here.
ErrorCode Settings::store_export_widths(const std::array<std::uint8_t, EXPORT_ITEM_COUNT>& widths) {
    std::string text(widths.begin(), widths.end());
    return store_main_field(*this, sf::EXPORT_WIDTHS, text);
}

// Only the first two records get values; any others stay blank. load_settings uses the same list
// to fill up a file that is too short.
std::vector<SettingsRecord> default_settings_records() {
    std::vector<SettingsRecord> records(SETTINGS_MIN_RECORDS, blank_settings_record());
    SettingsRecord& main = records[0];
    set_field_text(main, sf::LAST_COUNTED_RECORD, "1");
    field_byte(main, sf::FEP_FIELDS) = static_cast<char>(FEP_NAME | FEP_QTH | FEP_RMKS1 | FEP_RMKS2);
    set_field_text(main, sf::MAIN_BAND, "7");
    set_field_text(main, sf::DEFAULT_MODE, "SSB");
    set_field_text(main, sf::LOG_LIST_START_NUMBER, "1");
    set_field_text(main, sf::LEFT_MARGIN, "0");
    // The entries stand four columns apart and have to match BAND_MEMORY_WIDTH, by which
    // band_memory cuts them out again.
    set_field_text(main, sf::BAND_MEMORY, "7   14  21  50  144 430 CW  SSB FM  ");
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i)
        main[sf::EXPORT_WIDTHS.offset - 1 + static_cast<std::size_t>(i)] =
            static_cast<char>(EXPORT_WIDTH_LIMITS[static_cast<std::size_t>(i)]);
    field_byte(main, sf::PRINTER_TYPE) = '2';
    set_field_text(main, sf::DEFAULT_RST, "59");
    set_field_text(main, sf::PRINT_LINES, "60");
    set_field_text(main, sf::QSL_START_NUMBER, "1");

    SettingsRecord& keys = records[1];
    // Each ends with ";" so that the text inserted is the words alone, not 15 columns of them.
    const char* texts[FUNCTION_KEY_TEXT_COUNT] = {"TNX QSO;", "TNX QSL;", "PSE QSL;", "73;", ";", ";", ";", ";", ";"};
    for (int i = 0; i < FUNCTION_KEY_TEXT_COUNT; ++i)
        set_field_text(keys,
                       {sf::FUNCTION_KEY_TEXTS.offset + static_cast<std::size_t>(i) * FUNCTION_KEY_TEXT_WIDTH,
                        FUNCTION_KEY_TEXT_WIDTH},
                       texts[i]);
    field_byte(keys, sf::WORK_DRIVE) = 'C';
    field_byte(keys, sf::OUTPUT_DRIVE) = 'C';
    // Sets one low bit per item: a count of 3 would give binary 111. The count may not exceed 16,
    // the bits this value holds.
    const std::uint16_t all_items = (1u << EDIT_ITEM_COUNT) - 1;
    field_byte(keys, sf::EDIT_ITEMS) = static_cast<char>(all_items & 0xFF);
    keys[sf::EDIT_ITEMS.offset] = static_cast<char>(all_items >> 8);
    return records;
}

// Builds the table under a temporary name and renames it when complete, so an interrupted run
// leaves no half-filled file under the real name. An existing file is refused, not replaced.
ErrorCode settings_create_default(const std::string& path) {
    platform::Vfs& vfs = platform::vfs();
    if (vfs.exists(path)) return err::CANNOT_OPEN;
    const std::string building = path + ".new";
    DbfTable t;
    ErrorCode c = dbf_create_open(building, DBF_VERSION_DBASE3,
                                  {{"SETTINGS", static_cast<std::uint8_t>(SETTINGS_DATA_LENGTH)}}, t);
    if (c != err::OK) {
        vfs.remove(building);
        return c;
    }
    for (const SettingsRecord& r : default_settings_records()) {
        if (c = dbf_append(t, r.data()); c != err::OK) break;
    }
    if (c == err::OK) c = dbf_commit(t);
    const ErrorCode closed = dbf_close(t);
    if (c == err::OK) c = closed;
    // The rename waits until the appends, the commit and the close have all succeeded; after any
    // failure the temporary file is removed.
    if (c == err::OK && platform::durable_rename(building, path) != 0) c = err::DB_WRITE;
    if (c != err::OK) {
        vfs.remove(building);
        return c;
    }
    return err::OK;
}

}  // namespace tarnik
