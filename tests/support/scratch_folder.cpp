// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/scratch_folder.h"

#include <cstdlib>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace vignettory::test {

// Makes folders for test files, in two kinds. ScratchFolder takes a new, uniquely named folder and
// deletes it with its contents at the end. DeepFolder nests folders and keeps a descriptor of the
// deepest, from which its files and folders are made by name; its destructor only closes that
// descriptor, so whoever owns the parent has to remove the tree.
ScratchFolder::ScratchFolder(const std::filesystem::path& base) {
    std::string pattern = (base / "vignettory-test-XXXXXX").string();
    // mkdtemp() replaces the X's in place, so `pattern` holds the real path afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern + "/";
}

ScratchFolder::~ScratchFolder() {
    // With an error code remove_all() reports a failed removal here instead of throwing out of the
    // destructor.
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

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

DeepFolder::DeepFolder(const std::string& parent, std::size_t length) : path_(parent) {
    fd_ = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) fail("open " + parent);
    const std::string name(200, 'd');
    // Each round adds 201 bytes, the name and its slash: a parent of 20 bytes and a length of 4096
    // take 21 rounds and end at 4241.
    while (path_.size() < length) {
        make_folder(name);
        const int inner = ::openat(fd_, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (inner < 0) fail("openat " + name);
        ::close(fd_);
        fd_ = inner;
        path_ += name + '/';
    }
}

DeepFolder::~DeepFolder() {
    if (fd_ >= 0) ::close(fd_);
}

void DeepFolder::write(const std::string& name, const Bytes& bytes) const {
    const int file = ::openat(fd_, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) fail("openat " + name);
    const ssize_t written = ::write(file, bytes.data(), bytes.size());
    // A short write counts as a failure too; the rest is not retried.
    const bool complete = written >= 0 && static_cast<std::size_t>(written) == bytes.size();
    ::close(file);
    if (!complete) fail("write " + name);
}

void DeepFolder::make_folder(const std::string& name) const {
    // A folder that already exists is a failure as well, so the constructor needs a parent without
    // an earlier nest.
    if (::mkdirat(fd_, name.c_str(), 0755) != 0) fail("mkdirat " + name);
}

std::filesystem::path memory_backed_folder() {
    std::error_code ignored;
    return std::filesystem::is_directory("/dev/shm", ignored) ? std::filesystem::path("/dev/shm")
                                                               : std::filesystem::temp_directory_path();
}

}  // namespace vignettory::test
