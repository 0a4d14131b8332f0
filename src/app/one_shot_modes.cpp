#include "app/one_shot_modes.h"

#include "app/convert_terminal.h"

namespace tarnik {

namespace {

// The start argument of -t stays as typed; the other arguments are file names.
ConvertRequest conversion_request(const OneShotRequest& one_shot, const PathMap& map) {
    ConvertRequest req;
    req.mode = one_shot.mode.value_or(ConvertMode::TableToText);
    req.k3 = one_shot.k3;
    req.replace = one_shot.replace;
    for (const std::string& name : one_shot.files) req.files.push_back(posix_path(name, map));
    if (req.mode == ConvertMode::TableToText && one_shot.files.size() == 3) {
        req.start = one_shot.files[2];
        req.files.pop_back();
    }
    return req;
}

}  // namespace

int run_one_shot_mode(const OneShotRequest& one_shot, const PathMap& map, std::FILE* out, std::FILE* err) {
    return run_conversion(conversion_request(one_shot, map), out, err);
}

}  // namespace tarnik
