// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/picture_file.h"

#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/left_behind.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {

namespace {

void require_open(const RegularFile& file, const std::string& path) {
    switch (file.failure()) {
    case RegularFile::Failure::none: return;
    case RegularFile::Failure::cannot_stat: throw LoadError("cannot stat " + path);
    case RegularFile::Failure::not_regular: throw LoadError("not a regular file: " + path);
    case RegularFile::Failure::cannot_open: throw LoadError("cannot open " + path);
    }
}

}  // namespace

PictureFile::PictureFile(const std::string& path, Reads reads) : file_(path), reads_(reads) {
    require_open(file_, path);
}

long PictureFile::read_once(std::span<std::uint8_t> out, std::int64_t offset) const {
    if (reads_ == Reads::cached_only) {
        iovec piece{out.data(), out.size()};
        const ssize_t got = ::preadv2(file_.fd(), &piece, 1, static_cast<off_t>(offset), RWF_NOWAIT);
        if (got >= 0 || errno == EINTR) return got;
        // A file system that cannot read without waiting (tmpfs, and likely
        // others on removable or remote media) cannot tell what is cached
        // either: a read there might wait, so it counts as not cached.
        if (errno == EAGAIN || errno == EOPNOTSUPP || errno == EINVAL) throw NotCached();
        return got;
    }
    return ::pread(file_.fd(), out.data(), out.size(), static_cast<off_t>(offset));
}

std::size_t PictureFile::read_at(std::int64_t offset, std::span<std::uint8_t> out) const {
    const MediumCall on_the_medium;
    std::size_t done = 0;
    while (done < out.size()) {
        const long got = read_once(out.subspan(done), offset + static_cast<std::int64_t>(done));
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
