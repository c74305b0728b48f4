// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "platform/core/deep_path.h"
#include "platform/core/kept_errno.h"
#include "platform/core/left_behind.h"

namespace vignettory {

// Checks the type by path, opens without waiting, then checks again on the descriptor, which also
// gives the identity, so that size() and identity() describe the very file that is read. The
// outcome goes into failure_.
RegularFile::RegularFile(const std::string& path) {
    const MediumCall on_the_medium;
    failure_ = open_checked(path);
}

RegularFile::~RegularFile() {
    if (fd_ < 0) return;
    const KeptErrno kept;
    ::close(fd_);
}

RegularFile::Failure RegularFile::open_checked(const std::string& path) {
    struct stat info {};
    if (!stat_deep(path, info)) return Failure::cannot_stat;
    if (!S_ISREG(info.st_mode)) return Failure::not_regular;
    // O_NONBLOCK keeps open() from waiting on a FIFO that took the file's
    // place since it was looked at.
    fd_ = open_deep(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) return Failure::cannot_open;
    const std::optional<OpenFileLook> opened = look_at_open_file(fd_);
    if (!opened) return Failure::cannot_stat;
    // A failure from here on leaves fd_ open for the destructor to close, so fd_ alone does not
    // tell success; is_open() goes by failure_.
    if (!S_ISREG(opened->mode)) return Failure::not_regular;
    identity_ = opened->identity;
    return Failure::none;
}

}  // namespace vignettory
