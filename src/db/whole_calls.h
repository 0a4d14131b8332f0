// The whole call signs the extension table beside a log keeps for the QSOs whose record holds
// only a part of the call (8J3OLYMPIC, FP/G4EAG, HB0/OK6DJ/P), looked up by the QSO's natural
// key for the searches and lists that show or compare a call. A log without the table, or
// without such rows, has none: every lookup is then a test of an empty map.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "db/qso_record.h"

namespace tarnik {

class WholeCalls {
public:
    // The rows of the extension table beside the QSO table at qso_table_path; a missing or
    // unreadable table gives none (the records' calls are shown then).
    void load(const std::string& qso_table_path);
    void clear() { calls_.clear(); }
    bool empty() const { return calls_.empty(); }
    // The whole call of the QSO, or "" when its record holds the call. Only A-Z, 0-9 and "/"
    // (anything else the table holds is "?"), so that it is safe on a screen or a printer.
    const std::string& of(const QsoRecord& rec) const;
    // The natural key (extension_key) of the first QSO, in key order, whose whole call is
    // call or has it as one of its parts between "/" (G4EAG in FP/G4EAG); "" when none.
    std::string key_of_part(std::string_view call) const;

private:
    std::unordered_map<std::string, std::string> calls_;  // key -> whole call
};

// A whole call in a column of `width` characters: cut with ">" as the last character when it
// is longer, else padded with blanks ("" for a width of 0).
std::string whole_call_in(std::string_view call, std::size_t width);

// Whether part is the whole call or one of its parts between "/".
bool call_has_part(std::string_view whole, std::string_view part);

}  // namespace tarnik
