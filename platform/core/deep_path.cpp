// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/deep_path.h"

#include <climits>
#include <cstddef>
#include <string_view>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/core/kept_errno.h"

namespace vignettory {
namespace {

// A descriptor of a folder on the way, or the working directory.
class FolderOnTheWay {
public:
    FolderOnTheWay() = default;
    ~FolderOnTheWay() { close(); }
    FolderOnTheWay(const FolderOnTheWay&) = delete;
    FolderOnTheWay& operator=(const FolderOnTheWay&) = delete;

    int fd() const { return fd_; }

    // Goes down `piece`, relative to where it is now. False with errno set.
    bool enter(const std::string& piece) {
        const int next = ::openat(fd_, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) return false;
        close();
        fd_ = next;
        return true;
    }

private:
    void close() {
        if (fd_ < 0) return;
        const KeptErrno kept;
        ::close(fd_);
    }

    int fd_ = AT_FDCWD;
};

// Walks `path` down to the folder of its last piece, each step shorter than
// the limit. On success `folder` holds that folder and `rest` the piece, both
// fit for one *at() call.
bool walk_to_last_piece(const std::string& path, FolderOnTheWay& folder, std::string& rest) {
    constexpr std::size_t kLongestPiece = PATH_MAX - 1;
    std::string_view left = path;
    while (left.size() > kLongestPiece) {
        // The longest head of at most kLongestPiece bytes that ends in "/".
        const std::size_t slash = left.rfind('/', kLongestPiece - 1);
        if (slash == std::string_view::npos) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::size_t head = slash + 1;
        if (!folder.enter(std::string(left.substr(0, head)))) return false;
        left.remove_prefix(head);
    }
    rest.assign(left);
    return true;
}

}  // namespace

int open_deep(const std::string& path, int flags) {
    if (path.size() < PATH_MAX) return ::open(path.c_str(), flags);
    FolderOnTheWay folder;
    std::string rest;
    if (!walk_to_last_piece(path, folder, rest)) return -1;
    return ::openat(folder.fd(), rest.c_str(), flags);
}

bool stat_deep(const std::string& path, struct stat& info) {
    if (path.size() < PATH_MAX) return ::stat(path.c_str(), &info) == 0;
    FolderOnTheWay folder;
    std::string rest;
    if (!walk_to_last_piece(path, folder, rest)) return false;
    return ::fstatat(folder.fd(), rest.c_str(), &info, 0) == 0;
}

bool statx_deep(const std::string& path, unsigned int mask, struct statx& info) {
    if (path.size() < PATH_MAX) return ::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) == 0;
    FolderOnTheWay folder;
    std::string rest;
    if (!walk_to_last_piece(path, folder, rest)) return false;
    return ::statx(folder.fd(), rest.c_str(), AT_STATX_SYNC_AS_STAT, mask, &info) == 0;
}

}  // namespace vignettory
