// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder of one's own for the files a test, fuzz target or benchmark makes.
// Plain POSIX and the standard library only, so that every one of them can
// use it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/byte_files.h"

namespace vignettory::test {

// A fresh folder under `base`, removed with everything in it. Unlike Qt's
// temporary folder it also removes names that are not UTF-8.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path());
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends in "/", as the thumbnail routine wants its folders.
    const std::string& path() const { return path_; }

    std::string file(const std::string& name) const { return path_ + name; }

    // Replaces the file `name` with exactly these bytes and returns its path;
    // a failed write throws (see write_bytes).
    std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) const;
    std::string write(const std::string& name, const Bytes& bytes) const;

private:
    std::string path_;
};

// Folders nested inside `parent` (a folder path ending in "/") until the
// deepest one's path is at least `length` bytes long. No call can name a path
// of PATH_MAX bytes or more, so each folder, and each file written into the
// deepest, is made relative to the descriptor of the folder above it.
class DeepFolder {
public:
    DeepFolder(const std::string& parent, std::size_t length);
    ~DeepFolder();
    DeepFolder(const DeepFolder&) = delete;
    DeepFolder& operator=(const DeepFolder&) = delete;

    // Ends in "/".
    const std::string& path() const { return path_; }

    // In the deepest folder; a failure throws std::system_error.
    void write(const std::string& name, const Bytes& bytes) const;
    void make_folder(const std::string& name) const;

private:
    int fd_ = -1;
    std::string path_;
};

// Memory rather than disk where the system has it: the fuzz targets write
// every input to a file.
std::filesystem::path memory_backed_folder();

}  // namespace vignettory::test
