/*
 * Opens a picture through RegularFile, turns its failure codes into LoadError, and reads with
 * pread. Each read names its own offset and moves no shared file position, so reads may come in
 * any order.
 */
#include "thumbs/picture/picture_file.h"

#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

#include "thumbs/picture/scaled_picture.h"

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

PictureFile::PictureFile(const std::string& path) : file_(path) {
    // When this throws, file_ is already built, so its destructor still closes a descriptor that
    // was opened.
    require_open(file_, path);
}

std::size_t PictureFile::read_at(std::int64_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(file_.fd(), out.data() + done, out.size() - done,
                                    static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (got < 0) {
            // Interrupted before any byte arrived: the same range is asked for again.
            if (errno == EINTR) continue;
            throw LoadError("read error");
        }
        // The file ends here, and the caller sees a count below out.size().
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace vignettory
