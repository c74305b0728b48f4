// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/directory_search.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/deep_path.h"
#include "platform/core/kept_errno.h"
#include "platform/core/name_order.h"

namespace vignettory {

namespace {

bool is_dot_or_dot_dot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// As opendir(), for a folder at any depth.
DIR* open_folder(const std::string& folder_path) {
    const int fd = open_deep(folder_path, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const KeptErrno kept;
        ::close(fd);
    }
    return dir;
}

}  // namespace

DirectorySearch::DirectorySearch(const std::string& folder_path, Wanted wanted, Options options)
    : dir_(open_folder(folder_path)), started_(dir_ != nullptr), wanted_(wanted), options_(std::move(options)) {}

DirectorySearch::~DirectorySearch() { close(); }

void DirectorySearch::close() {
    if (dir_ == nullptr) return;
    // An error report may read errno after the search is gone.
    const KeptErrno kept;
    ::closedir(dir_);
    dir_ = nullptr;
}

bool DirectorySearch::folder_exists(const std::string& path) {
    const KeptErrno kept;
    struct stat info {};
    return stat_deep(path, info) && S_ISDIR(info.st_mode);
}

std::optional<DirectoryEntry> DirectorySearch::next() {
    if (!started_) return std::nullopt;
    if (!read_) read_all();
    if (next_ == order_.size()) {
        errno = read_error_;
        return std::nullopt;
    }
    const std::size_t at = order_[next_++];
    return DirectoryEntry{std::move(names_[at]), folders_[at]};
}

void DirectorySearch::read_all() {
    read_ = true;
    const auto stop_asked = [this] { return options_.stop_asked && options_.stop_asked(); };
    for (;;) {
        if (stop_asked()) {
            stopped_ = true;
            break;
        }
        errno = 0;
        const dirent* entry = ::readdir(dir_);
        if (entry == nullptr) {
            read_error_ = errno;
            failed_ = read_error_ != 0;
            break;
        }
        if (is_dot_or_dot_dot(entry->d_name)) continue;
        const bool folder = is_folder(*entry);
        if (!wanted(folder)) continue;
        names_.emplace_back(entry->d_name);
        folders_.push_back(folder);
    }
    // Nothing more is read: the descriptor goes back now, not when the
    // caller is done with the entries.
    close();
    if (!stopped_) {
        const std::string locale =
            options_.collation_locale ? *options_.collation_locale : collation_locale_from_environment();
        if (std::optional<std::vector<std::size_t>> order = natural_order(names_, locale, stop_asked)) {
            order_ = std::move(*order);
        } else {
            stopped_ = true;
        }
    }
    if (stopped_) {
        names_.clear();
        folders_.clear();
    }
}

bool DirectorySearch::is_folder(const dirent& entry) const {
    if (entry.d_type == DT_DIR) return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
    // Some filesystems leave the type unknown, and a link says nothing of
    // what it points to: ask the filesystem, following links. A dangling
    // link is no folder. The lookup must not disturb errno's end-of-listing
    // meaning, so keep what readdir left.
    const KeptErrno kept;
    struct stat info {};
    return ::fstatat(::dirfd(dir_), entry.d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

bool DirectorySearch::wanted(bool is_folder) const {
    switch (wanted_) {
        case Wanted::everything: return true;
        case Wanted::folders: return is_folder;
        case Wanted::non_folders: return !is_folder;
    }
    return false;
}

}  // namespace vignettory
