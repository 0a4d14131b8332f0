/*
 * Turns a QSO text line into the data of an export record, and builds the field list of the table
 * that takes it. Both walk EXPORT_ITEMS in order and leave out items of width 0, so the record
 * bytes line up with the fields only when both get the same widths.
 */
#include "db/convert_export.h"

#include "db/text_file.h"

#include <algorithm>

namespace tarnik {

namespace {

std::uint8_t width_of(const ExportWidths& widths, std::size_t i) {
    // The clamp serves fields and records alike: 60 asked for RMKS1 gives 54 in both.
    return std::min(widths[i], EXPORT_ITEMS[i].largest);
}

}  // namespace

std::vector<DbfFieldSpec> export_fields(const ExportWidths& widths) {
    std::vector<DbfFieldSpec> fields;
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i) {
        if (const std::uint8_t w = width_of(widths, i); w > 0) fields.push_back({EXPORT_ITEMS[i].field, w});
    }
    return fields;
}

ErrorCode create_export_table(const std::string& path, const ExportWidths& widths, DbfTable& t) {
    return dbf_create_open(path, DBF_VERSION_DBASE3, export_fields(widths), t);
}

std::vector<std::uint8_t> export_record(std::string_view text_line, const ExportWidths& widths) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < EXPORT_ITEM_COUNT; ++i) {
        const std::size_t w = width_of(widths, i);
        const std::size_t from = EXPORT_ITEMS[i].text_at;
        for (std::size_t k = 0; k < w; ++k) {
            const auto c =
                from + k < text_line.size() ? static_cast<std::uint8_t>(text_line[from + k]) : std::uint8_t{' '};
            if (sjis_lead(c)) {
                // A whole double-byte character, or a blank when only its lead byte would fit.
                if (k + 1 == w) {
                    // With w = 3 and two double-byte characters, the first fills k = 0 and 1, the
                    // second would start at k = 2 and becomes this blank.
                    out.push_back(' ');
                    break;
                }
                out.push_back(c);
                ++k;
                // The second byte has used up one of the w places; a line ending after the lead
                // byte gives a blank.
                out.push_back(from + k < text_line.size() ? static_cast<std::uint8_t>(text_line[from + k]) : ' ');
                continue;
            }
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace tarnik
