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
// The same for the import, which also keeps the original of a text the record holds only with
// 〓 in it (NAME, QTH or COMMENT, or their _INTL forms, with a character Shift-JIS has not): the
// UTF-8 value under the field an ADX export writes for it (NAME_INTL, QTH_INTL, COMMENT_INTL)
// and a digest of the Shift-JIS text stored, so that the export gives the original back only
// while the record's text is still that one. An original kept is taken off
// notes.replaced_characters; one that does not fit the row stays 〓 and counted.
// notes.fields_not_kept counts the homeless fields that did not fit.
ExtensionEntry extension_of_adif(const Record& r, const QsoRecord& rec, const CompanionEntry& texts,
                                 ImportNotes& notes);

// The exported record with what the entry keeps: the whole CALL, the services' fields, the
// homeless fields (each replacing a field of the same name).
// The originals of texts (above) are left out: without the record they cannot be checked.
void add_extension(Record& r, const ExtensionEntry& e);
// The same for the export of rec: an original text is given back, replacing the export's own
// field, when the format is ADX and the record's text is still the one it was kept for (an
// ADI file holds no _INTL field and no other text than ASCII: there the record's text is
// written, as without the row).
void add_extension(Record& r, const ExtensionEntry& e, const QsoRecord& rec, const CompanionEntry& texts,
                   Format format);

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
