// Writing files so that neither a crash nor another local user can spoil them.
//
// DurableReplace writes a new version of a file under a fresh name beside it, makes it
// durable and renames it over the target: the target is either the old file or the whole new
// one, never half of either. PrivateWorkFile is a work file only this run uses: created
// exclusively under a name nobody can guess (a link or file planted under a name never
// redirects or blocks it), readable by the owner only, and removed however its owner ends.
//
// Both use names of the form "<name>~<pid>-<unique>", so that clean_stale_work_files can
// remove what a killed run left behind (files of this user whose process is gone).
#pragma once

#include "platform/file.h"

#include <string>

namespace tarnik::platform {

// Renames from over to and makes the new name durable (fsync of the folder). 0 or errno.
int durable_rename(const std::string& from, const std::string& to);

class DurableReplace {
public:
    DurableReplace() = default;
    ~DurableReplace();  // removes the temporary when commit() did not succeed
    DurableReplace(const DurableReplace&) = delete;
    DurableReplace& operator=(const DurableReplace&) = delete;

    // Creates the temporary beside target (the name an existing target is found under);
    // owner_only makes it readable by its owner alone (mode 0600), as the new file then stays.
    // 0 or errno.
    int begin(const std::string& target, bool owner_only = false);
    File& file() { return file_; }
    const std::string& temp_path() const { return temp_; }
    const std::string& target() const { return target_; }
    // Syncs and closes the temporary, renames it over the target and syncs the folder. On
    // failure the temporary is removed and the target is as it was. 0 or errno.
    int commit();
    // Gives the new file up (the target stays as it was).
    void abandon();
    // Whether the last commit() put the new file in place (it may still have failed to sync
    // the folder afterwards).
    bool renamed() const { return renamed_; }

private:
    File file_;
    std::string target_, temp_;
    bool renamed_ = false;
};

class PrivateWorkFile {
public:
    PrivateWorkFile() = default;
    ~PrivateWorkFile();  // closes and removes the file
    PrivateWorkFile(PrivateWorkFile&& other) noexcept;
    PrivateWorkFile& operator=(PrivateWorkFile&& other) noexcept;
    PrivateWorkFile(const PrivateWorkFile&) = delete;
    PrivateWorkFile& operator=(const PrivateWorkFile&) = delete;

    // A new file "<folder>/<name>~<pid>-<unique>" (mode 0600, exclusive). 0 or errno.
    int create(const std::string& folder, const std::string& name);
    bool is_open() const { return file_.is_open(); }
    File& file() { return file_; }
    const std::string& path() const { return path_; }
    // Closes and removes the file now.
    void remove();

private:
    File file_;
    std::string path_;
};

// A unique name "<name>~<pid>-<unique>" for a new file in folder (not created).
std::string unique_work_name(const std::string& folder, const std::string& name);

// The per-user work folder inside a shared one: "<base>/tarnik-<uid>", created with mode 0700
// when missing. It is taken only when it is a real folder (not a link) of this user that no
// one else may enter; 0 and out set, or errno (EPERM for a folder that is not private).
int private_work_folder(const std::string& base, std::string& out);

// A folder this run may write its own files into: created (mode 0700) when missing, taken
// when it is a real folder (not a link) of this user. 0, or ELOOP for a link, ENOTDIR for
// something else, EPERM for a folder of another user, or the errno of the failure.
int own_folder(const std::string& folder);

// Whether a file this run would read as its own work (a cache) may be trusted: none is there
// (ENOENT: it can be made), or it is a plain file, not a link, of this user that no one else
// may write. 0 when trusted, ENOENT when missing, EPERM when not to be trusted.
int own_file_state(const std::string& path);

// Removes the files in folder that a run of this user left behind: names made by
// unique_work_name whose process no longer runs. Returns how many were removed.
int clean_stale_work_files(const std::string& folder);

}  // namespace tarnik::platform
