// What an ADIF record keeps in the extension table (db/extension_table.h) and gives back on
// export: the whole call when the record holds only a part of it, the upload and confirmation
// state of LoTW, eQSL, Club Log and QRZ, and the fields the record has no home for.
#pragma once

#include <string>

#include "exchange/adif_record.h"
#include "exchange/qso_adif.h"
#include "db/extension_table.h"

namespace tarnik::adif {

// The call sign as the record composes it: the 7 characters, "/" and the suffix.
std::string record_call(const QsoRecord& rec);

// The entry of an imported record (empty when the record holds all of it). fields_dropped
// counts the homeless fields that did not fit the row.
ExtensionEntry extension_of_adif(const Record& r, const QsoRecord& rec, std::size_t& fields_dropped);

// The exported record with what the entry keeps: the whole CALL, the services' fields, the
// homeless fields (each replacing a field of the same name).
void add_extension(Record& r, const ExtensionEntry& e);

// A field set to value: the first of that name replaced, else added.
void set_field(Record& r, const std::string& name, const std::string& value);

// The services an export can be made for.
bool service_named(const std::string& name, Service& out);  // "lotw", "eqsl", "clublog", "qrz"
const char* service_name(Service s);                        // "LoTW", "eQSL", "Club Log", "QRZ"

// The record as the service takes it: only its fields, in its order. False (the record
// unchanged) when the service refuses it: no CALL, QSO_DATE, TIME_ON, BAND or FREQ, MODE, or
// (LoTW) a call starting or ending with "/".
bool record_for_service(Service s, Record& r);

}  // namespace tarnik::adif
