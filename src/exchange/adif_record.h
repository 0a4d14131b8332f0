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
    void add(std::string_view name, std::string_view value) {
        Field f = spare();
        f.name.assign(name);
        f.value.assign(value);
        fields.push_back(std::move(f));
    }
    // A new field of that name whose value the caller then writes.
    std::string& add_empty(std::string_view name) {
        Field f = spare();
        f.name.assign(name);
        f.value.clear();
        fields.push_back(std::move(f));
        return fields.back().value;
    }
    // No fields; their room is kept for the next record (a reader or an export fills one
    // record after another in the same Record).
    void clear() { keep_first(0); }
    // Only the first n fields; the room of the others is kept.
    void keep_first(std::size_t n) {
        while (fields.size() > n) {
            spare_.push_back(std::move(fields.back()));
            fields.pop_back();
        }
    }

private:
    Field spare() {
        if (spare_.empty()) return {};
        Field f = std::move(spare_.back());
        spare_.pop_back();
        return f;
    }
    std::vector<Field> spare_;
};

// Where the application fields of this system go: APP_TARNIK_<NAME> in ADI, and
// <APP PROGRAMID="TARNIK" FIELDNAME="<NAME>"> in ADX. Readers give both as APP_TARNIK_<NAME>.
inline constexpr std::string_view PROGRAM_ID = "TARNIK";

}  // namespace tarnik::adif
