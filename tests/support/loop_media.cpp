// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/loop_media.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tests/support/scratch_folder.h"

namespace vignettory::test {
namespace {

// Builds ext4 images with e2fsprogs, puts them behind a loop device and mounts that device, so
// that a test can change the medium while the device stays attached. A caller should ask
// loop_media_missing() first and enter its own mount namespace before it mounts. Failed tools end
// in std::runtime_error from run(); failed system calls end in fail(), which reads errno and so
// has to run before another call overwrites it. Destructors detach the device and the mount, so a
// mount should go before its loop device.
[[noreturn]] void fail(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("failed: " + command);
    }
}

// Whether a child can have mounts of its own: not in a chroot, where "/" is
// no mount point and cannot be made private.
bool own_mount_namespace_possible() {
    // Tried in a child because the parent has to stay in the namespace it had; the child's exit
    // status carries the answer back.
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        const bool made = ::unshare(CLONE_NEWNS) == 0 &&
                          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool tool_present(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

class Descriptor {
public:
    Descriptor(const std::string& path, int flags) : fd_(::open(path.c_str(), flags | O_CLOEXEC)) {
        if (fd_ < 0) fail("open " + path);
    }
    ~Descriptor() { ::close(fd_); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::string loop_media_missing() {
    if (::geteuid() != 0) return "not root";
    for (const char* tool : {"mke2fs", "debugfs"}) {
        if (!tool_present(tool)) return std::string(tool) + " is not installed";
    }
    if (::access("/dev/loop-control", R_OK | W_OK) != 0) return "no /dev/loop-control";
    if (!own_mount_namespace_possible()) return "no mount namespace of its own can be made here (a chroot?)";
    return {};
}

void make_ext4_image(const std::string& folder, const std::string& image, int size_kib,
                     const std::string& uuid, const std::string& name, std::int64_t seconds) {
    run("mke2fs -q -F -t ext4 -U " + uuid + " -d '" + folder + "' '" + image + "' " + std::to_string(size_kib) + "k");
    const ScratchFolder scratch;
    const std::string commands = scratch.file("times.debugfs");
    {
        // The inner scope closes the stream, so the commands are flushed to the file before
        // debugfs reads them.
        std::ofstream out(commands);
        for (const char* field : {"atime", "mtime", "ctime", "crtime"}) {
            out << "set_inode_field /" << name << ' ' << field << " @" << seconds << '\n';
            // The _extra field holds the nanoseconds: "mtime @1000" sets the whole seconds, and
            // the zero here removes any fraction left by mke2fs.
            out << "set_inode_field /" << name << ' ' << field << "_extra 0\n";
        }
        if (!out) throw std::runtime_error("cannot write " + commands);
    }
    run("debugfs -w -f '" + commands + "' '" + image + "'");
}

LoopDevice::LoopDevice(const std::string& image) {
    const Descriptor control("/dev/loop-control", O_RDWR);
    const Descriptor backing(image, O_RDONLY);
    // Another process may take the free device first: then ask again.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int number = ::ioctl(control.fd(), LOOP_CTL_GET_FREE);
        if (number < 0) fail("no free loop device");
        path_ = "/dev/loop" + std::to_string(number);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) fail("open " + path_);
        loop_config config{};
        config.fd = static_cast<std::uint32_t>(backing.fd());
        // LOOP_CHANGE_FD in swap_medium() works only on a read-only device. With autoclear the
        // kernel detaches the image at the last close, even when the process dies, so fd_ has to
        // stay open.
        config.info.lo_flags = LO_FLAGS_READ_ONLY | LO_FLAGS_AUTOCLEAR;
        if (::ioctl(fd_, LOOP_CONFIGURE, &config) == 0) return;
        // close() may change errno, so the reason is kept for the EBUSY test and for fail().
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        if (error != EBUSY) {
            errno = error;
            fail("LOOP_CONFIGURE " + path_);
        }
    }
    fail("every free loop device was taken");
}

LoopDevice::~LoopDevice() {
    ::ioctl(fd_, LOOP_CLR_FD);
    ::close(fd_);
}

void LoopDevice::swap_medium(const std::string& image) {
    const Descriptor backing(image, O_RDONLY);
    if (::ioctl(fd_, LOOP_CHANGE_FD, backing.fd()) != 0) fail("LOOP_CHANGE_FD " + path_);
    // Flushed after the swap, not before it: a read in between could cache blocks of the old image
    // again.
    if (::ioctl(fd_, BLKFLSBUF, 0) != 0) fail("BLKFLSBUF " + path_);
}

ReadOnlyMount::ReadOnlyMount(const std::string& device, const std::string& folder) : folder_(folder) {
    if (::mount(device.c_str(), folder.c_str(), "ext4", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC,
                nullptr) != 0) {
        fail("mount " + device + " on " + folder);
    }
}

ReadOnlyMount::~ReadOnlyMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
}

void ReadOnlyMount::unmount() {
    // Without MNT_DETACH a mount still in use is refused; mounted_ then stays true, and the
    // destructor detaches it lazily.
    if (::umount2(folder_.c_str(), 0) != 0) fail("umount " + folder_);
    mounted_ = false;
}

void enter_own_mount_namespace() {
    if (::unshare(CLONE_NEWNS) != 0) fail("unshare(CLONE_NEWNS)");
    // The copied mounts may still pass events to the namespace they came from, so this has to come
    // before the first mount.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("mount --make-rprivate /");
}

}  // namespace vignettory::test
