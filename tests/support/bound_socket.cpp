// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bound_socket.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace vignettory::test {

// Makes a stream socket and binds it to a path, without listening on it. The constructor closes
// the descriptor itself before it throws, because the destructor does not run for an object whose
// constructor failed.
BoundSocket::BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path that fills the array is refused too, which leaves room for the terminating zero.
    if (path.size() >= sizeof address.sun_path) {
        ::close(fd_);
        throw std::length_error("too long for a socket's address: " + path);
    }
    path.copy(address.sun_path, path.size());
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Saved first, as close() may overwrite errno.
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "bind " + path);
    }
}

BoundSocket::~BoundSocket() { ::close(fd_); }

}  // namespace vignettory::test
