// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// files/: picture files opened and read with checks, their identity, and what a reader gives back.
// A picture file opened for reading: regular files only, so that a FIFO or a
// device that happens to be called "x.jpg" fails at once instead of blocking
// the worker for ever. Every read states what it wants and gets exactly that
// or an error.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/files/regular_file.h"

namespace vignettory {

// Thrown by a file opened for cached reads alone when a read would have to
// wait for the medium.
class NotCached : public std::runtime_error {
public:
    NotCached() : std::runtime_error("not in the system's cache") {}
};

class PictureFile {
public:
    enum class Reads {
        waiting,      // as long as the medium takes
        cached_only,  // what the system holds in its cache, else NotCached
    };

    // Throws LoadError when the file cannot be opened or is not a regular file.
    explicit PictureFile(const std::string& path, Reads reads = Reads::waiting);

    std::int64_t size() const { return file_.size(); }
    int fd() const { return file_.fd(); }
    const FileIdentity& identity() const { return file_.identity(); }

    // Reads up to out.size() bytes at `offset`; returns how many it got, fewer
    // only where the file ends. Throws LoadError on a read error, and
    // NotCached for cached reads alone where a file system cannot tell what
    // is cached.
    std::size_t read_at(std::int64_t offset, std::span<std::uint8_t> out) const;

private:
    long read_once(std::span<std::uint8_t> out, std::int64_t offset) const;

    RegularFile file_;
    Reads reads_;
};

}  // namespace vignettory
