// The free-space test before work files are written. There are no drive letters here: the
// work drive of the settings is a folder, and the space is that of the file system holding it.
#pragma once

#include <cstdint>
#include <string>

namespace tarnik {

// Free bytes on the file system that holds path (a folder or a file in it); 0 when it cannot
// be found out (the DOS answer for an invalid drive).
std::uint64_t disk_free_bytes(const std::string& path);
// Whether at least `needed` bytes are free there.
bool disk_has_room(const std::string& path, std::uint64_t needed);

}  // namespace tarnik
