// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Media swapped under one device, as a card reader has them: ext4 images
// made alike, a loop device whose backing file is swapped while it stays
// attached, and mounts of it. Needs root, e2fsprogs and a free loop device;
// loop_media_missing() says what is missing.

#include <cstdint>
#include <string>

namespace vignettory::test {

// Empty when the tests can have loop media here; otherwise why not.
std::string loop_media_missing();

// An ext4 image of `size_kib` KiB holding the files of `folder` (mke2fs -d),
// with the file system's UUID `uuid` and the file `name`'s four times
// (access, modification, change, birth) set to `seconds` exactly. Two images
// made so of folders with the same names in the same order hold files alike
// in everything but their bytes: the same inode numbers, sizes and times.
// A failed tool throws std::runtime_error.
void make_ext4_image(const std::string& folder, const std::string& image, int size_kib,
                     const std::string& uuid, const std::string& name, std::int64_t seconds);

// A free loop device with `image` behind it, read-only, detached when done.
// Failures throw std::system_error.
class LoopDevice {
public:
    explicit LoopDevice(const std::string& image);
    ~LoopDevice();
    LoopDevice(const LoopDevice&) = delete;
    LoopDevice& operator=(const LoopDevice&) = delete;

    const std::string& path() const { return path_; }

    // Another medium in the same device: `image`, of the first one's size,
    // behind the same /dev/loopN, whose cached blocks are dropped.
    void swap_medium(const std::string& image);

private:
    int fd_ = -1;
    std::string path_;
};

// `device` mounted read-only on `folder` as ext4 until unmount() or the end.
// Failures throw std::system_error.
class ReadOnlyMount {
public:
    ReadOnlyMount(const std::string& device, const std::string& folder);
    ~ReadOnlyMount();
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    void unmount();

private:
    std::string folder_;
    bool mounted_ = true;
};

// Runs the calling thread in a mount namespace of its own from now on, so
// that its mounts stay out of every other process's view (a window listing
// drives at the same time). Only in a process with one thread: call it in a
// child that fork() made. Failures throw std::system_error.
void enter_own_mount_namespace();

}  // namespace vignettory::test
