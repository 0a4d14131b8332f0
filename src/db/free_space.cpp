/*
 * Measures free disk space through the platform's file layer.
 */
#include "db/free_space.h"

#include "platform/file.h"

namespace tarnik {

std::uint64_t disk_free_bytes(const std::string& path) {
    std::uint64_t bytes = 0;
    if (platform::vfs().free_space(path.empty() ? std::string(".") : path, bytes) != 0) return 0;
    return bytes;
}

// A failed query counts as 0, so only a need of 0 passes.
bool disk_has_room(const std::string& path, std::uint64_t needed) { return disk_free_bytes(path) >= needed; }

}  // namespace tarnik
