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

// Memory rather than disk where the system has it: the fuzz targets write
// every input to a file.
std::filesystem::path memory_backed_folder();

}  // namespace vignettory::test
