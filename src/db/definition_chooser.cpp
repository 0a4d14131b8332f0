/*
 * Finds definition files by a folder-and-name pattern and tests whether one named file opens,
 * keeping to short stems that fit a fixed-width settings field. A search splits the pattern at its
 * last separator, lists the folder and passes the names through the wildcard match and the stem
 * check before asking whether a name is a regular file. Stems come out blank-padded and the
 * existence test strips blanks again, so a found stem can be handed back as it is.
 */
#include "db/definition_chooser.h"

#include <algorithm>
#include <memory>

#include "platform/file.h"
#include "platform/text.h"

namespace tarnik {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

// "*" any run, "?" any one byte, other bytes equal whatever the case of a letter.
bool glob_match(std::string_view pattern, std::string_view name) {
    // star is the place of the last "*" met, resume the name byte where its run ends. On a
    // mismatch the run takes one byte more and matching restarts behind the star: "*AB" against
    // "AAB" fails at the second A, goes back with n = 1 and then fits.
    std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || platform::upper(pattern[p]) == platform::upper(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

// The stem a settings field can hold for this file name, or empty.
std::string usable_stem(std::string_view file_name) {
    // "A.B.CFG" would offer the stem A, whose file A.CFG is another one.
    if (file_name.find('.') != file_name.rfind('.')) return {};
    const std::string_view stem = file_name.substr(0, file_name.find('.'));
    if (stem.empty() || stem.size() > DEFINITION_STEM_WIDTH) return {};
    for (unsigned char c : stem)
        if (c < 0x20 || c == 0x7F) return {};
    std::string padded(stem);
    padded.resize(DEFINITION_STEM_WIDTH, ' ');
    return padded;
}

}  // namespace

std::string definition_directory(std::string_view settings_path) {
    std::size_t end = settings_path.size();
    while (end > 0 && !is_separator(settings_path[end - 1])) --end;
    return std::string(settings_path.substr(0, end));
}

int definition_file_exists(std::string_view directory, std::string_view extension, std::string_view name) {
    std::size_t first = name.find_first_not_of(' ');
    // A name of blanks alone gives npos, on which substr would throw; the stem is then empty and
    // the path is just folder and extension.
    std::string_view stem = first == std::string_view::npos ? std::string_view{} : name.substr(first);
    while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
    const std::string path = std::string(directory) + std::string(stem) + std::string(extension);
    int e = 0;
    platform::File f = platform::File::open(path, platform::OpenMode::ReadOnly, e);
    if (!f.is_open()) return -1;
    f.close();
    return 0;
}

std::vector<std::string> find_definition_files(std::string_view pattern) {
    std::size_t cut = pattern.size();
    while (cut > 0 && !is_separator(pattern[cut - 1])) --cut;
    const std::string directory(pattern.substr(0, cut));
    const std::string_view name_pattern = pattern.substr(cut);

    std::vector<std::string> stems;
    platform::Vfs& vfs = platform::vfs();
    std::vector<std::string> names;
    if (!vfs.list_folder(directory, names)) return stems;
    for (const std::string& file_name : names) {
        if (!glob_match(name_pattern, file_name)) continue;
        std::string stem = usable_stem(file_name);
        if (stem.empty() || !vfs.is_regular_file(directory + file_name)) continue;
        // Two files that differ only in case offer the same stem once.
        if (std::find(stems.begin(), stems.end(), stem) == stems.end()) stems.push_back(std::move(stem));
    }
    // Sorted before the cut, so the 35 kept are the first in byte order, not those the folder
    // listed first.
    std::sort(stems.begin(), stems.end());
    if (stems.size() > static_cast<std::size_t>(CHOOSER_PLACES)) stems.resize(CHOOSER_PLACES);
    return stems;
}

}  // namespace tarnik
