/*
 * Takes a typed output path from the prompt to an opened file and words the messages on the way.
 * The typed text is tidied, mapped to a real path, checked against the protected files and, if the
 * file exists, confirmed by the operator; only then is the caller's open function tried. A refusal
 * at any stage either repeats the prompt or ends it, as the caller has set. Paths and system
 * messages are UTF-8 and pass through a converter to Shift-JIS before they reach the screen.
 */
#include "print/output_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/field_editor.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/printer_sink.h"
#include "platform/sjis_unicode.h"
#include "console/text_utils.h"
#include "console/palette.h"

namespace tarnik {

// One Shift-JIS byte fills one cell, so out.size() never exceeds max_cells. A two-byte character
// that would cross the limit is dropped whole: "日本語" in 5 cells gives "日本".
std::string screen_text_of(std::string_view utf8, std::size_t max_cells) {
    std::string out;
    std::size_t cells = 0;
    std::size_t i = 0;
    while (i < utf8.size() && cells < max_cells) {
        auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = '?';
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            // A sequence cut off at the end of the text is left out, which also keeps the loop
            // below inside the string.
            if (i + len > utf8.size()) break;
            // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        std::string s = (cp >= 0x20 && cp < 0x7F) ? std::string(1, static_cast<char>(cp))
                        : cp < 0x80               ? std::string()
                                                  : platform::sjis_of_unicode(cp);
        // Control characters and those without a Shift-JIS form still take one cell.
        if (s.empty()) s = "?";
        if (cells + s.size() > max_cells) break;
        cells += s.size();
        out += s;
    }
    return out;
}

namespace {
constexpr std::uint8_t ATTR_REFUSED = palette::YELLOW_REVERSE;
constexpr std::uint8_t ATTR_ASK = palette::WHITE;
}  // namespace

// A protected file or one in use is refused without a question; for any other existing file, each
// key but Y counts as no.
bool confirm_output_path(const std::string& path, const std::string& shown_name, const ProtectedFiles& data_files) {
    switch (check_output_target(path, data_files)) {
        case OutputTarget::Fresh: return true;
        case OutputTarget::DataFile:
        case OutputTarget::InUse:
            clear_row(22);
            put_textf(6, position_word(22, ATTR_REFUSED), " ※ %s はデータファイルです。出力できません ※ \a",
                      shown_name.c_str());
            pause_seconds(2);
            clear_row(22);
            return false;
        case OutputTarget::Exists: break;
    }
    clear_row(22);
    put_textf(6, position_word(22, ATTR_ASK), "%s は既にあります。置き換えますか？　 y/n", shown_name.c_str());
    KeyCode k = read_key_translated(-1);
    clear_row(22);
    return k == 'Y';
}

// With an empty path the sink text starts with ": ", which substr(2) removes. An err of 0 is
// reported as EIO, so there is always a reason to show.
std::string output_failure_reason(int err, std::size_t max_cells) {
    // The sinks' wording ("PATH: reason"), the reason alone.
    return screen_text_of(platform::sink_error_text("", err != 0 ? err : EIO).substr(2), max_cells);
}

void show_output_failure(const std::string& shown_name, int err) {
    const std::string why = output_failure_reason(err, 30);
    clear_row(25);
    put_textf(2, position_word(25, ATTR_REFUSED), " ※ %s に書き込めません：%s ※ \a", shown_name.c_str(), why.c_str());
    flush_and_read_key();
    clear_row(25);
}

std::string typed_output_path(const std::string& typed) {
    std::string p = typed;
    const std::size_t first = p.find_first_not_of(' ');
    p.erase(0, first == std::string::npos ? p.size() : first);
    while (!p.empty() && p.back() == ' ') p.pop_back();
    // Only the part after the last slash is put in capitals: " out/loglst.txt " becomes
    // "out/LOGLST.TXT". Without a slash that is the whole text, drive letter included.
    const std::size_t name = p.find_last_of('/') == std::string::npos ? 0 : p.find_last_of('/') + 1;
    for (std::size_t i = name; i < p.size(); ++i)
        if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 'a' + 'A');
    return p;
}

std::optional<OutputPathAnswer> ask_output_path(const OutputPathContext& context, const std::string& default_name,
                                                const OutputPathPrompt& prompt,
                                                const std::function<int(const std::string&)>& open) {
    for (;;) {
        put_textf(prompt.label_col, position_word(prompt.row, prompt.attr), prompt.label, "");
        std::string offered;
        // Without a field of the caller's, the default is offered afresh on each pass, so a
        // refused entry is not kept. Drive C and LOGLST.TXT give "C:LOGLST.TXT", padded or cut to
        // the width.
        if (prompt.field == nullptr) {
            offered = std::string(1, context.output_drive) + ":" + default_name;
            offered.resize(static_cast<std::size_t>(prompt.width), ' ');
        }
        std::string& text = prompt.field != nullptr ? *prompt.field : offered;
        const KeyCode k = edit_text(static_cast<std::uint16_t>(prompt.field_col), position_word(prompt.row), text);
        if ((k & 0xFF) == KEY_ESC) return std::nullopt;
        // A key handled by on_key repeats the prompt and accepts nothing.
        if (prompt.on_key && prompt.on_key(k)) continue;
        OutputPathAnswer a;
        if (prompt.keep_case) {
            a.shown = trimmed_copy(text);
            a.shown.erase(0, std::min(a.shown.find_first_not_of(' '), a.shown.size()));
        } else {
            a.shown = typed_output_path(text);
        }
        bool usable = !a.shown.empty();
        if (usable) {
            a.path = context.map_path ? context.map_path(a.shown) : a.shown;
            // The caller's own check replaces the standard one entirely, protected files included.
            usable = prompt.confirm ? prompt.confirm(a.path, a.shown)
                                    : confirm_output_path(a.path, a.shown, context.protect);
        }
        // Opened last, so a refused path is never touched.
        if (usable && open) {
            if (const int e = open(a.path); e != 0) {
                show_output_failure(a.shown, e);
                usable = false;
            }
        }
        if (usable) return a;
        if (!prompt.ask_again) return std::nullopt;
    }
}

}  // namespace tarnik
