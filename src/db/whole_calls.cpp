/*
 * Fills a map from extension key to cleaned call sign, which of() reads by a record's key and
 * key_of_part() scans in full. Each load replaces the map, so a reference got from of() must not
 * be kept across it.
 */
#include "db/whole_calls.h"

#include "db/extension_table.h"

namespace tarnik {

void WholeCalls::load(const std::string& qso_table_path) {
    calls_.clear();
    if (qso_table_path.empty()) return;
    ExtensionRows rows;
    extension_load(extension_path_of(qso_table_path), rows);
    for (auto& [key, e] : rows) {
        if (e.call.empty()) continue;
        std::string call = std::move(e.call);
        for (char& c : call)
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/')) c = '?';
        calls_.emplace(key, std::move(call));
    }
}

const std::string& WholeCalls::of(const QsoRecord& rec) const {
    // Static, so that the reference returned for a miss outlives the call.
    static const std::string none;
    if (calls_.empty()) return none;
    const auto it = calls_.find(extension_key(rec));
    return it == calls_.end() ? none : it->second;
}

std::string WholeCalls::key_of_part(std::string_view call) const {
    std::string best;
    // The map is unordered, so the scan goes on after a match to find the smallest key.
    for (const auto& [key, whole] : calls_)
        if (call_has_part(whole, call) && (best.empty() || key < best)) best = key;
    return best;
}

std::string whole_call_in(std::string_view call, std::size_t width) {
    if (width == 0) return {};
    // At width 6 "FP/G4EAG" becomes "FP/G4>".
    std::string out = call.size() <= width ? std::string(call) : std::string(call.substr(0, width - 1)) + ">";
    out.resize(width, ' ');
    return out;
}

bool call_has_part(std::string_view whole, std::string_view part) {
    if (part.empty()) return false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t slash = whole.find('/', from);
        const std::string_view piece = whole.substr(from, slash == std::string_view::npos ? whole.npos : slash - from);
        if (piece == part) return true;
        if (slash == std::string_view::npos) return false;
        from = slash + 1;
    }
}

}  // namespace tarnik
