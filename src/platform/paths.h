// Small helpers on POSIX path names, shared by every file writer: the folder a file lies in,
// a name joined to a folder, a name with its DOS extension replaced.
#pragma once

#include <string>

namespace tarnik::platform {

// The folder of a path: "." for a bare name, "/" for a name in the root.
std::string folder_of(const std::string& path);
// Whether two names reach the same file, also through links or another spelling: the same
// device and inode, or (when either cannot be looked at) the same name as the file layer
// resolves it.
bool same_file(const std::string& a, const std::string& b);
// The name after the last "/".
std::string base_name(const std::string& path);
// folder + "/" + name (no doubled "/"); name alone when folder is empty, folder alone when
// name is.
std::string join_path(const std::string& folder, const std::string& name);
// A name in the folder of path ("T.DBJ" beside "/log/TARNIK.DBR" is "/log/T.DBJ").
std::string beside(const std::string& path, const std::string& name);
// The name with its extension replaced: a "." among the last four characters of the last
// name component cuts it there (the DOS rule); ext includes its dot.
std::string with_extension(const std::string& path, const std::string& ext);
// The extension of the last name component by the same rule, with its dot ("" when none).
std::string extension_of(const std::string& path);

}  // namespace tarnik::platform
