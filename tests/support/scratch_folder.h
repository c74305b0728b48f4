#pragma once
// A folder of the test's own for the files it makes. Plain POSIX and the
// standard library only, so that the fuzz targets can use it too.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace vignettory::test {

// A fresh folder under `base`, removed with everything in it. Unlike Qt's
// temporary folder it also removes names that are not UTF-8.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::string pattern = (base / "vignettory-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Ends in "/", as the thumbnail routine wants its folders.
    const std::string& path() const { return path_; }

    std::string file(const std::string& name) const { return path_ + name; }

    // Replaces the file `name` with exactly these bytes and returns its path.
    // A half-written fixture would make the test meaningless, so a failed
    // write throws.
    std::string write(const std::string& name, const std::uint8_t* data, std::size_t size) const {
        const std::string path = file(name);
        const Descriptor out{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)};
        if (out.fd < 0) throw std::system_error(errno, std::generic_category(), "open " + path);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t wrote = ::write(out.fd, data + done, size - done);
            if (wrote <= 0) {
                throw std::system_error(wrote < 0 ? errno : ENOSPC, std::generic_category(), "write " + path);
            }
            done += static_cast<std::size_t>(wrote);
        }
        return path;
    }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return write(name, bytes.data(), bytes.size());
    }

private:
    struct Descriptor {
        explicit Descriptor(int opened) : fd(opened) {}
        Descriptor(const Descriptor&) = delete;
        Descriptor& operator=(const Descriptor&) = delete;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
        const int fd;
    };

    std::string path_;
};

// Memory rather than disk where the system has it: the fuzz targets write
// every input to a file.
inline std::filesystem::path memory_backed_folder() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                               : std::filesystem::temp_directory_path();
}

}  // namespace vignettory::test
