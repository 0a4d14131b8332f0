#include "search/output_file.h"

#include <string>

#include "platform/text.h"

namespace tarnik {

namespace {

using platform::upper;

}  // namespace

OutputFormat output_format_of(std::string_view path) {
    const auto slash = path.find_last_of("/\\:");
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return OutputFormat::LogList;
    const std::string ext = upper(name.substr(dot));
    if (ext == ".DBF") return OutputFormat::Dbase;
    if (ext == ".K3") return OutputFormat::K3;
    return OutputFormat::LogList;
}

}  // namespace tarnik
