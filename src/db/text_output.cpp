/*
 * Lends the output file's handle to a TextFile for the writers and takes it back before the commit
 * or the discard.
 */
#include "db/text_output.h"

#include <cerrno>

namespace tarnik {

int TextOutputFile::open(const std::string& path) {
    discard();
    if (const int e = out_.open(path)) return e;
    text = TextFile{};
    text.file = out_.take_file();
    return 0;
}

int TextOutputFile::commit() {
    if (!text.is_open()) return EBADF;
    // Lines may still sit in the buffer, so they are flushed before the handle goes back.
    const bool written = text_flush(text) == 0 && !text.write_failed;
    out_.give_back(std::move(text.file));
    text = TextFile{};
    if (!written) {
        out_.discard();
        return EIO;
    }
    return out_.commit();
}

void TextOutputFile::discard() {
    if (text.is_open()) out_.give_back(std::move(text.file));
    text = TextFile{};
    out_.discard();
}

}  // namespace tarnik
