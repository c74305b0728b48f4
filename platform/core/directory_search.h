// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One folder's entries as readdir() yields them, in its order, never sorted.
// Names are bytes: nothing is decoded, so a name that is not valid UTF-8
// comes back exactly and can be opened again. A folder is opened however
// deep it lies (see deep_path.h).

#include <optional>
#include <string>

#include <dirent.h>

namespace vignettory {

struct DirectoryEntry {
    std::string name;
    // A directory, or a symbolic link to one.
    bool is_folder = false;
};

class DirectorySearch {
public:
    enum class Wanted {
        everything,   // folders and everything else
        folders,      // what the folder tree shows
        non_folders,  // what the thumbnail view lists: files, hidden ones too
    };

    // Never throws for a folder that cannot be listed (missing, no
    // permission, a file in its place): started() is false, and errno tells
    // why until the caller makes another system call.
    DirectorySearch(const std::string& folder_path, Wanted wanted);
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    bool started() const { return dir_ != nullptr; }

    // Whether `path` names a folder, or a link to one, at any depth. Keeps errno.
    static bool folder_exists(const std::string& path);

    // The next wanted entry; "." and ".." are never reported. Empty at the
    // end, after a read error, or when the search did not start: errno is 0
    // at a plain end and holds readdir's code after an error (see failed()).
    std::optional<DirectoryEntry> next();

    // Whether the search stopped on a read error rather than at the end.
    bool failed() const { return failed_; }

private:
    bool is_folder(const dirent& entry) const;
    bool wanted(bool is_folder) const;

    DIR* dir_ = nullptr;
    Wanted wanted_;
    bool failed_ = false;
};

}  // namespace vignettory
