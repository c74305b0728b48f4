#include "thumbs/picture/picture_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "thumbs/picture/scaled_picture.h"

namespace vignettory {

namespace {

// Opening a FIFO, a socket or a device can have effects of its own (a
// tape rewinds on close, a serial line changes state), so the file's type is
// looked at before anything is opened. A symbolic link counts as what it
// points to.
void require_regular_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw LoadError("cannot stat " + path);
    if (!S_ISREG(info.st_mode)) throw LoadError("not a regular file: " + path);
}

}  // namespace

PictureFile::PictureFile(const std::string& path) {
    require_regular_file(path);
    // The name may point to something else by now, so the open file is
    // checked again; O_NONBLOCK keeps open() from waiting on a FIFO that
    // took the file's place.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0) throw LoadError("cannot open " + path);
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        ::close(fd_);
        throw LoadError("cannot stat " + path);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw LoadError("not a regular file: " + path);
    }
    size_ = info.st_size;
}

PictureFile::~PictureFile() {
    // close() may change errno; the error report reads it afterwards and must
    // see what the failing call left.
    const int saved = errno;
    ::close(fd_);
    errno = saved;
}

std::size_t PictureFile::read_at(std::int64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            if (errno == EINTR) continue;
            throw LoadError("read error");
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace vignettory
