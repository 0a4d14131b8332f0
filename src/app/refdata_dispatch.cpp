/*
 * Ties the reference sets to the rest of the run: loading, release at the end, reopening after the
 * shell escape, look-up from the entry screen and the browsers on two function keys. The parts
 * meet through hooks and callbacks that share the state's reference data. Whenever keys may have
 * been loaded or dropped, the page count is taken again, because the main screen shows it on row
 * 25.
 */
#include "app/refdata_dispatch.h"

#include "app/shell_escape.h"
#include "console/key_codes.h"
#include "db/master_lookup.h"
#include "entry/entry_state.h"
#include "refdata/reference_browser.h"
#include "refdata/reference_data.h"

namespace tarnik {

namespace {

// Any letter other than V and W means set E.
int slot_of(char set) {
    switch (set) {
        case 'V': return REFERENCE_SLOT_V;
        case 'W': return REFERENCE_SLOT_W;
        default: return REFERENCE_SLOT_E;
    }
}

// The run's data files: no conversion may write over them.
std::vector<std::string> data_file_paths(const DataPaths& p) {
    std::vector<std::string> out(p.index.begin(), p.index.end());
    out.insert(out.end(), {p.companion, p.settings, p.qso_table, p.master});
    return out;
}

// The entry screen's look-up: the sets of the run it was given.
std::vector<EntryReferenceHit> look_up_sets(RunContext& run, std::string_view call6) {
    std::vector<EntryReferenceHit> hits;
    if (!run.reference_data) return hits;
    ReferenceData& data = *run.reference_data;
    // Hits come out in the order V, W, E, at most one per set; a set without a match is skipped.
    for (int slot : {REFERENCE_SLOT_V, REFERENCE_SLOT_W, REFERENCE_SLOT_E}) {
        ReferenceHit h;
        if (!reference_lookup(data, slot, call6, h)) continue;
        const ReferenceSet& set = data.sets[static_cast<std::size_t>(slot)];
        hits.push_back({set.tag, set.tag_attr, h.name(), h.code(), h.qth(), h.remark()});
    }
    return hits;
}

}  // namespace

// Several callbacks keep a reference to the state, so it must outlive them. Each call adds another
// releaser, so one call per run is enough.
void connect_reference_data(AppState& state) {
    state.load_reference = [](AppState& s, char set, const ReferenceRequest& r) -> ErrorCode {
        ReferenceData& data = s.reference_data;
        data.protected_paths = data_file_paths(s.paths);
        data.work_folder = work_folder(s);
        const std::string path = posix_path(r.path, PathMap::from_environment(s.home));
        const ErrorCode c = reference_load(data, slot_of(set), path, r.main_memory);
        // Counted before the result is returned, so the figure is also renewed when the load
        // fails.
        s.ems_pages = reference_key_pages(data);
        return c;
    };
    state.reference_releasers.push_back([&state] {
        reference_release(state.reference_data, false);
        state.ems_pages = 0;
    });
    // After the shell escape every set comes back, E included (its source may have been
    // edited meanwhile: the stamp tells).
    shell_escape_files().reload_reference = [](AppState& s) {
        reference_reopen(s.reference_data, true);
        s.ems_pages = reference_key_pages(s.reference_data);
    };
    entry_state().hooks.reference_lookup = look_up_sets;
    state.reference_data.master_qth = [&state](std::string_view code6) -> std::optional<std::string> {
        LogFiles& f = state.files;
        IndexSlots& slots = f.indexes();
        // The look-up needs the master file and index slots 2, 3 and 4 together; with one of them
        // closed there is no QTH.
        if (!f.master.is_open() || !slots.slot[2].is_open() || !slots.slot[3].is_open() || !slots.slot[4].is_open())
            return std::nullopt;
        MasterFiles m{f.master, slots.slot[2], slots.slot[3], slots.slot[4]};
        MasterRecord rec;
        std::string code(code6.substr(0, 6));
        // The code is cut or padded to exactly six characters: "1001" becomes "1001" and two
        // blanks. The copy also supplies the terminator that a string view lacks.
        code.resize(6, ' ');
        try {
            if (check_code(m, code.c_str(), &rec) != 1) return std::nullopt;
        } catch (const FatalError&) {
            return std::nullopt;  // a damaged master index gives no QTH; its own screens report it
        }
        // Takes 28 bytes by length, without looking for a terminator.
        return std::string(rec.qth.data(), 28);
    };
}

void add_reference_browsers(DispatchTable& table) {
    auto browse = [](int slot) {
        return [slot](AppState& s) {
            // Loading is tested when the key is pressed, not when the table is built, so sets may
            // be loaded before or after; without its set the key does nothing.
            if (!s.reference_data.sets[static_cast<std::size_t>(slot)].loaded()) return;
            reference_browser(s.reference_data, slot);
            s.ems_pages = reference_key_pages(s.reference_data);
        };
    };
    table[KEY_F6] = browse(REFERENCE_SLOT_W);
    table[KEY_F7] = browse(REFERENCE_SLOT_V);
}

}  // namespace tarnik
