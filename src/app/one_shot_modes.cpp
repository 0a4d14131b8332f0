#include "app/one_shot_modes.h"

#include "db/convert_terminal.h"

namespace tarnik {

namespace {

// The start argument of -t stays as typed; the other arguments are file names.
ConvertRequest conversion_request(const OneShotRequest& one_shot, const PathMap& map) {
    ConvertRequest req;
    switch (one_shot.mode) {
        case OneShotMode::CreateTable: req.mode = ConvertMode::CreateTable; break;
        case OneShotMode::EmptyTable: req.mode = ConvertMode::EmptyTable; break;
        case OneShotMode::IndexToText: req.mode = ConvertMode::IndexToText; break;
        case OneShotMode::TextToTable: req.mode = ConvertMode::TextToTable; break;
        case OneShotMode::TableToText:
        case OneShotMode::None: req.mode = ConvertMode::TableToText; break;
    }
    req.k3 = one_shot.k3;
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
