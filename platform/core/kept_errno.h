// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps errno across a call that may change it: closing a file or looking up
// an entry after the call whose failure an error report will read.
//
//   { const KeptErrno kept; ::close(fd); }   // errno as before the close

#include <cerrno>

namespace vignettory {

class KeptErrno {
public:
    KeptErrno() : saved_(errno) {}
    ~KeptErrno() { errno = saved_; }
    KeptErrno(const KeptErrno&) = delete;
    KeptErrno& operator=(const KeptErrno&) = delete;

private:
    int saved_;
};

}  // namespace vignettory
