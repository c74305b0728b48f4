// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/byte_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace vignettory::test {
namespace {

// Reads and replaces whole files through POSIX calls. A Descriptor owns the open file during each
// call, so an exception thrown from a loop still closes it. Both loops accept short transfers and
// repeat a call that a signal interrupted.
class Descriptor {
public:
    Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC, 0600)) {
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
    }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }

private:
    const int fd_;
};

}  // namespace

Bytes read_bytes(const std::string& path) {
    const Descriptor in(path, O_RDONLY);
    Bytes bytes;
    constexpr std::size_t kChunk = 64 * 1024;
    for (;;) {
        const std::size_t done = bytes.size();
        // Room is added before each read and trimmed to what arrived. A short read is not taken
        // for the end; only a read of 0 bytes is.
        bytes.resize(done + kChunk);
        const ssize_t got = ::read(in.fd(), bytes.data() + done, kChunk);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(done);
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "read " + path);
        }
        bytes.resize(done + static_cast<std::size_t>(got));
        if (got == 0) return bytes;
    }
}

void write_bytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
    // Opening already empties the file, so a `size` of 0 leaves it empty without a single write.
    const Descriptor out(path, O_WRONLY | O_CREAT | O_TRUNC);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(out.fd(), data + done, size - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            // A write of 0 bytes sets no errno, so it is reported as a full disk instead of being
            // retried forever.
            throw std::system_error(wrote < 0 ? errno : ENOSPC, std::generic_category(), "write " + path);
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void write_bytes(const std::string& path, const Bytes& bytes) { write_bytes(path, bytes.data(), bytes.size()); }

}  // namespace vignettory::test
