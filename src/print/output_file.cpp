/*
 * Text lists reach disk here in two steps: a check of the chosen path with the operator's consent,
 * then a buffered write that replaces the target only at commit. An OutputFile goes through open,
 * any number of writes and one commit; discard, or a failed flush inside commit, gives the new
 * file up. The two checks take plain paths and share no state with the class, so a caller has to
 * ask before it opens. Text for the screen is converted separately, cell by cell.
 */
#include "print/output_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/sjis_unicode.h"

namespace tarnik {

std::string sibling_temp_name(const std::string& path) { return path + ".$$$"; }

OutputPathCheck check_output_path(const std::string& path, const std::vector<std::string>& data_files) {
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return OutputPathCheck::Fresh;
    for (const std::string& f : data_files) {
        struct stat st {};
        // Device and inode are compared instead of names, so another spelling or a link to a data
        // file is still recognised. Empty entries and files that cannot be examined are passed
        // over.
        if (!f.empty() && ::stat(f.c_str(), &st) == 0 && st.st_dev == target.st_dev && st.st_ino == target.st_ino)
            return OutputPathCheck::DataFile;
    }
    return OutputPathCheck::Exists;
}

int OutputFile::open(const std::string& path) {
    // Reopening drops an unfinished file first; the offset and the kept error must restart with
    // it.
    discard();
    offset_ = 0;
    error_ = 0;
    const int err = replace_.begin(path);
    path_ = replace_.target().empty() ? platform::vfs().resolve(path) : replace_.target();
    open_ = err == 0;
    return err;
}

int OutputFile::flush() {
    // After an error nothing more is written, yet the buffer is still emptied, so a long list does
    // not pile up in memory.
    if (error_ == 0 && !buffer_.empty()) {
        platform::IoStatus st = replace_.file().write_at(offset_, buffer_.data(), buffer_.size());
        if (!st.ok()) error_ = st.err;
        offset_ += buffer_.size();
    }
    buffer_.clear();
    return error_;
}

int OutputFile::write(std::string_view bytes) {
    if (!open_) return EBADF;
    buffer_.append(bytes);
    if (buffer_.size() >= 65536) flush();
    return error_;
}

int OutputFile::commit() {
    if (!open_) return EBADF;
    // Cleared before the flush, so after a failed commit further writes and a second commit get
    // EBADF.
    open_ = false;
    const int err = flush();
    if (err != 0) {
        replace_.abandon();
        return err;
    }
    // Synced, renamed over the target and the folder synced; a failure leaves the target.
    return replace_.commit();
}

void OutputFile::discard() {
    open_ = false;
    replace_.abandon();
    buffer_.clear();
}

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
            if (i + len > utf8.size()) break;
            // The mask keeps the payload bits of the lead byte: for E3 81 82, len 3 gives 0x0F,
            // and 3, 1, 2 combine to U+3042.
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        std::string s = (cp >= 0x20 && cp < 0x7F) ? std::string(1, static_cast<char>(cp))
                        : cp < 0x80               ? std::string()
                                                  : platform::sjis_of_unicode(cp);
        if (s.empty()) s = "?";
        // A Shift-JIS character takes as many cells as bytes, so a two-byte one is never split:
        // with 4 of 5 cells used, the text ends at 4.
        if (cells + s.size() > max_cells) break;
        cells += s.size();
        out += s;
    }
    return out;
}

namespace {
constexpr std::uint8_t ATTR_REFUSED = 0xC5;
constexpr std::uint8_t ATTR_ASK = 0xE1;
}  // namespace

bool confirm_output_path(const std::string& path, const std::string& shown_name,
                         const std::vector<std::string>& data_files) {
    switch (check_output_path(path, data_files)) {
        case OutputPathCheck::Fresh: return true;
        case OutputPathCheck::DataFile:
            clear_row(22);
            put_textf(6, position_word(22, ATTR_REFUSED), " ※ %s はデータファイルです。出力できません ※ \a",
                      shown_name.c_str());
            pause_seconds(2);
            clear_row(22);
            return false;
        case OutputPathCheck::Exists: break;
    }
    clear_row(22);
    put_textf(6, position_word(22, ATTR_ASK), "%s は既にあります。置き換えますか？　 y/n", shown_name.c_str());
    KeyCode k = read_key_translated(-1);
    clear_row(22);
    // Any key other than Y leaves the existing file alone.
    return k == 'Y';
}

}  // namespace tarnik
