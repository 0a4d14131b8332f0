// ADI text for the tests of the import, the confirmations and the extension table: one field,
// one QSO record, and a file written with it.
#pragma once

#include <fstream>
#include <string>

namespace tarnik::adif::testing {

inline void write_all(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string f(const std::string& name, const std::string& value) {
    return "<" + name + ":" + std::to_string(value.size()) + ">" + value + " ";
}

// A QSO of 2024-01-01 with its call, time, band and mode, and any further fields.
inline std::string qso(const std::string& call, const std::string& time, const std::string& band,
                       const std::string& mode, const std::string& extra = "") {
    return f("CALL", call) + f("QSO_DATE", "20240101") + f("TIME_ON", time) + f("BAND", band) + f("MODE", mode) +
           extra + "<EOR>\n";
}

}  // namespace tarnik::adif::testing
