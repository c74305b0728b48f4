/*
 * Creates a uniquely named folder, writes files into it by plain name and deletes the whole tree
 * when the object goes.
 */
#include "tests/support/scratch_folder.h"

#include <cstdlib>

#include <cerrno>
#include <system_error>

namespace vignettory::test {

ScratchFolder::ScratchFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "vignettory-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
    // Takes a failed removal's error, which thrown from a destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ScratchFolder::write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
    const std::string path = file(name);
    write_bytes(path, data, size);
    return path;
}

std::string ScratchFolder::write(const std::string& name, const Bytes& bytes) const {
    return write(name, bytes.data(), bytes.size());
}

std::filesystem::path memory_backed_folder() {
    std::error_code ignored;
    // An error while looking also counts as no folder and gives the temporary one.
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                               : std::filesystem::temp_directory_path();
}

}  // namespace vignettory::test
