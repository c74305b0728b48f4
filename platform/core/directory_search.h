// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One folder's entries in the order a file manager shows them (see
// name_order.h), whatever order the file system keeps them in: the whole
// folder is read before the first entry comes out. Names are bytes: nothing
// is decoded, so a name that is not valid UTF-8 comes back exactly and can
// be opened again. A folder is opened however deep it lies (see
// deep_path.h).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

    struct Options {
        // Asked before each entry is read and now and then while the entries
        // are put in order; once it says yes, the search ends at once and
        // gives nothing (stopped() tells so).
        std::function<bool()> stop_asked;
        // The collation's locale as an ICU id; the environment's when unset.
        std::optional<std::string> collation_locale;
    };

    // Never throws for a folder that cannot be listed (missing, no
    // permission, a file in its place): started() is false, and errno tells
    // why until the caller makes another system call.
    DirectorySearch(const std::string& folder_path, Wanted wanted, Options options = {});
    ~DirectorySearch();
    DirectorySearch(const DirectorySearch&) = delete;
    DirectorySearch& operator=(const DirectorySearch&) = delete;

    bool started() const { return started_; }

    // Whether `path` names a folder, or a link to one, at any depth. Keeps errno.
    static bool folder_exists(const std::string& path);

    // The next wanted entry; "." and ".." are never reported. The first call
    // reads the whole folder, closes it and puts the entries in order; it
    // throws only when memory runs out or no collator can be had. Empty at
    // the end, after a read error, or when the search did not start: errno
    // is 0 at a plain end and holds readdir's code after an error (see
    // failed()). A read error ends the folder early: the entries read
    // before it come, in order, and then the end.
    std::optional<DirectoryEntry> next();

    // Whether the reading stopped on a read error rather than at the end.
    bool failed() const { return failed_; }
    // Whether a stop asked for while the folder was read ended the search.
    bool stopped() const { return stopped_; }

private:
    void read_all();
    bool is_folder(const dirent& entry) const;
    bool wanted(bool is_folder) const;
    void close();

    DIR* dir_ = nullptr;
    bool started_ = false;
    Wanted wanted_;
    Options options_;
    bool read_ = false;
    bool failed_ = false;
    bool stopped_ = false;
    int read_error_ = 0;
    std::vector<std::string> names_;
    std::vector<bool> folders_;
    std::vector<std::size_t> order_;  // positions in names_, in the order shown
    std::size_t next_ = 0;             // the next position in order_
};

}  // namespace vignettory
