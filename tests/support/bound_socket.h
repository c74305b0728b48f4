// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A Unix socket bound at a path: a file system entry that is neither a file
// nor a folder, for as long as the object lives.

#include <string>

namespace vignettory::test {

class BoundSocket {
public:
    // Throws std::system_error when the socket cannot be made or bound, and
    // std::length_error when `path` is too long for a socket's address.
    explicit BoundSocket(const std::string& path);
    ~BoundSocket();
    BoundSocket(const BoundSocket&) = delete;
    BoundSocket& operator=(const BoundSocket&) = delete;

private:
    int fd_;
};

}  // namespace vignettory::test
