// One ADIF record as the readers give it and the writers take it: its fields in the order they
// came, each with its name in upper case and its value as UTF-8 text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnik::adif {

struct Field {
    std::string name;   // upper case: "CALL", "QSO_DATE", "APP_TARNIK_RECORD"
    std::string value;  // UTF-8
};

struct Record {
    std::vector<Field> fields;

    // The value of the first field of that name (upper case), or null.
    const std::string* find(std::string_view name) const {
        for (const Field& f : fields)
            if (f.name == name) return &f.value;
        return nullptr;
    }
    // The value, or an empty text.
    std::string get(std::string_view name) const {
        const std::string* v = find(name);
        return v ? *v : std::string();
    }
    void add(std::string name, std::string value) { fields.push_back({std::move(name), std::move(value)}); }
};

// Where the application fields of this system go: APP_TARNIK_<NAME> in ADI, and
// <APP PROGRAMID="TARNIK" FIELDNAME="<NAME>"> in ADX. Readers give both as APP_TARNIK_<NAME>.
inline constexpr std::string_view PROGRAM_ID = "TARNIK";

}  // namespace tarnik::adif
