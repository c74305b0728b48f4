#pragma once
// A picture file opened for reading: regular files only, so that a FIFO or a
// device that happens to be called "x.jpg" fails at once instead of blocking
// the worker for ever. Every read states what it wants and gets exactly that
// or an error.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "thumbs/picture/regular_file.h"

namespace vignettory {

class PictureFile {
public:
    // Throws LoadError when the file cannot be opened or is not a regular file.
    explicit PictureFile(const std::string& path);

    std::int64_t size() const { return file_.size(); }
    const FileIdentity& identity() const { return file_.identity(); }

    // Reads up to out.size() bytes at `offset`; returns how many it got, fewer
    // only where the file ends. Throws LoadError on a read error.
    std::size_t read_at(std::int64_t offset, std::span<std::uint8_t> out) const;

private:
    RegularFile file_;
};

}  // namespace vignettory
