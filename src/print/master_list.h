// Main-menu letter I: the master file one entry per line with its place name and its fifteen
// band marks; a start found by code and kind, browsing, and from the current entry on the
// list printed or written to a text file.
#pragma once

#include <cstdint>
#include <string>

#include "console/key_codes.h"
#include "db/dbf_table.h"
#include "db/index_slots.h"
#include "db/master_record.h"
#include "print/output_file.h"
#include "print/print_settings.h"
#include "print/printer.h"

namespace tarnik {

constexpr int MASTER_ORDER_CODE = 2;      // slot 2, "CODE"
constexpr int MASTER_ORDER_FLG_CODE = 3;  // slot 3, "FLG+CODE"

// The window line of an entry (80 columns) and the identifier it does not show (row 1).
std::string master_list_window_text(const MasterRecord& m);
std::string master_list_other_id(const MasterRecord& m);
// Draws the entry on the row (attribute 0: the default) and its other identifier on row 1.
void master_list_line(const MasterRecord& m, int row, std::uint8_t attr);
// The 86-character line of the list file, without CR LF.
std::string master_list_file_line(const MasterRecord& m);
// The printed page header and entry.
void master_list_print_header(Printer& p, const std::string& margin);
void master_list_print_entry(Printer& p, const std::string& margin, const MasterRecord& m);

// Where write_master_list sends the list.
struct MasterListOutput {
    Printer* printer = nullptr;
    std::string margin;
    OutputFile* file = nullptr;
};
// From the current entry of the master file (its record in `record`) on: every entry in the
// order, one kind only in FLG+CODE order. False when ESC stopped it.
bool write_master_list(DbfTable& master, IndexSlots& slots, std::vector<std::uint8_t>& record, int order,
                       const MasterListOutput& out, int records_per_page);

// The order and the key sought for the code field ended with `key` (a key of "" means the
// first entry of the order).
bool master_list_start(KeyCode key, const std::string& field, int& order, std::string& sought);

void master_list_screen(PrintSettings& settings, DbfTable& master, IndexSlots& slots);

}  // namespace tarnik
