/*
 * Deletes the temporary copies an interrupted rewrite left beside a file, and turns the platform
 * rename's zero or non-zero result into a maintenance error code.
 */
#include "maint/maint_replace_file.h"

#include "platform/durable_file.h"
#include "platform/paths.h"

namespace tarnik::maint {

void remove_replacement_leftovers(const std::string& target) {
    platform::Vfs& v = platform::vfs();
    const std::string resolved = v.resolve(target);
    for (const char* suffix : {".so~", ".rw~"})
        if (v.exists(resolved + suffix)) v.remove(resolved + suffix);
}

ErrorCode durable_rename(const std::string& from, const std::string& to) {
    return platform::durable_rename(from, to) == 0 ? err::OK : err::DB_WRITE;
}

}  // namespace tarnik::maint
