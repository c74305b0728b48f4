// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A regular file opened for reading, owned. Opening a FIFO, a socket or a
// device can have effects of its own (open() waits for a FIFO's writer, a tape
// rewinds on close, a serial line changes state), so the type is looked at
// before anything is opened, and again on the open file, since the name may
// point to something else by then. A symbolic link counts as what it points
// to. The path may be of any length (see platform/core/deep_path.h).

#include <cstdint>
#include <string>

#include "thumbs/picture/files/file_identity.h"

namespace vignettory {

class RegularFile {
public:
    enum class Failure { none, cannot_stat, not_regular, cannot_open };

    // Never throws: whoever opens decides what a failure means. errno is as
    // the failing call left it.
    explicit RegularFile(const std::string& path);
    // Closing keeps errno, which an error report reads afterwards.
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Failure failure() const { return failure_; }
    bool is_open() const { return failure_ == Failure::none; }
    int fd() const { return fd_; }
    std::int64_t size() const { return identity_.size; }
    // Of the open file, as it was when opened.
    const FileIdentity& identity() const { return identity_; }

private:
    Failure open_checked(const std::string& path);

    int fd_ = -1;
    FileIdentity identity_;
    Failure failure_ = Failure::none;
};

}  // namespace vignettory
