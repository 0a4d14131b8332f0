/*
 * Resolves the settings' drive letters to folders through environment variables, and finds the
 * letter again for a given path. mapped_drive is the shared look-up: drive_folder falls back to
 * the default of the role when it returns nothing, and drive_letter_of compares its folders with
 * the path. note_data_state copies table and settings values into AppState for display; with the
 * table closed, the earlier count and date stay.
 */
#include "app/run_state.h"

#include <cstdlib>

#include "app/app_state.h"
#include "settings/settings_file.h"
#include "platform/text.h"

namespace tarnik {

namespace {

std::string without_trailing_slashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// The folder TARNIK_DRIVE_<letter> names, or empty.
std::string mapped_drive(char upper) {
    std::string name = "TARNIK_DRIVE_";
    name += upper;
    const char* v = std::getenv(name.c_str());
    if (!v || v[0] != '/') return {};
    return without_trailing_slashes(v);
}

}  // namespace

std::string drive_folder(char letter, DriveRole role, const std::string& home) {
    const char upper = platform::upper(letter);
    if (upper >= 'A' && upper <= 'Z') {
        if (std::string mapped = mapped_drive(upper); !mapped.empty()) return mapped;
    }
    if (role == DriveRole::Output) return home;
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/') return without_trailing_slashes(tmp);
    return "/tmp";
}

std::string work_folder(const AppState& state) {
    return drive_folder(state.run.settings.work_drive, DriveRole::Work, state.home);
}

void note_data_state(AppState& state) {
    const DbfTable& qso = state.files.qso;
    if (qso.is_open()) {
        state.record_count = static_cast<long>(qso.record_count());
        state.last_update = {qso.header.date[0], qso.header.date[1], qso.header.date[2]};
    }
    std::string call = state.run.settings.my_call();
    for (char& c : call) {
        // The cast keeps bytes of 0x80 and above out of this test where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';  // no bell or escape from the file
    }
    while (!call.empty() && call.back() == ' ') call.pop_back();
    state.my_call = call;
}

char drive_letter_of(const std::string& path) {
    char best = 'C';
    std::size_t best_length = 0;
    for (char d = 'A'; d <= 'Z'; ++d) {
        const std::string folder = mapped_drive(d);
        if (folder.empty() || folder.size() <= best_length) continue;
        // The byte after the folder must end the path or be a slash: with D at /data, /data/log
        // lies on D but /database does not. Equal folders go to the earlier letter.
        const bool inside = path.compare(0, folder.size(), folder) == 0 &&
                            (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
        if (inside) {
            best = d;
            best_length = folder.size();
        }
    }
    return best;
}

}  // namespace tarnik
