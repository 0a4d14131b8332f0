#include "exchange/adif_rejects.h"

#include <cerrno>

#include "exchange/adif_files.h"
#include "exchange/adif_text.h"
#include "platform/version.h"

namespace tarnik::adif {

std::string rejects_path(const std::string& input, const char* suffix) {
    const std::size_t slash = input.find_last_of('/');
    const std::size_t dot = input.find_last_of('.');
    const bool has_ext = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return (has_ext ? input.substr(0, dot) : input) + suffix;
}

int RejectsFile::put(const std::string& text) {
    platform::IoStatus st = out_.file().write_at(offset_, text.data(), text.size());
    if (!st.ok()) return st.err ? st.err : EIO;
    if (st.count != text.size()) return ENOSPC;
    offset_ += text.size();
    return 0;
}

int RejectsFile::add(std::uint64_t number, const std::string& why, const Record& r) {
    if (!started_) {
        path_ = rejects_path(input_, suffix_);
        if (int e = out_.begin(path_)) return e;
        started_ = true;
        if (int e = put("Kolvo TARNIK: " + std::string(title_) +
                        "\r\n"
                        "<ADIF_VER:" +
                        std::to_string(std::string(ADIF_VERSION).size()) + ">" + ADIF_VERSION + " <PROGRAMID:" +
                        std::to_string(PROGRAM_ID.size()) + ">" + std::string(PROGRAM_ID) + " <EOH>\r\n"))
            return e;
    }
    // The comment is text between records, which readers pass over: no "<" in it.
    std::string comment = "# " + std::to_string(number) + ": " + why;
    for (char& c : comment)
        if (c == '<' || c == '>' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    std::string s = comment + "\r\n";
    for (const Field& f : r.fields) s += "<" + f.name + ":" + std::to_string(f.value.size()) + ">" + f.value + " ";
    s += "<EOR>\r\n";
    return put(s);
}

int RejectsFile::commit() {
    if (!started_ || committed_) return 0;
    committed_ = true;
    return out_.commit();
}

}  // namespace tarnik::adif
