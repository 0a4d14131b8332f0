#include "app/definition_file.h"

#include "app/app_state.h"
#include "app/home_folder.h"
#include "console/file_names.h"

namespace tarnik {

std::string definition_file_path(const AppState& state) {
    return set_extension(home_stem_path(state.home), ".DEF");
}

void read_definition_file(AppState&, const std::vector<std::string>&) {}

}  // namespace tarnik
