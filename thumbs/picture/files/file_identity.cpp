// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <functional>

#include "platform/core/deep_path.h"
#include "platform/core/kept_errno.h"

// Older headers lack it; older kernels ignore it and leave it out of the
// answer's mask.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

namespace vignettory {
namespace {

// Turns a statx answer into a FileIdentity, starting from a path or an open descriptor. The medium
// is named by the mount's unique id when the answer's mask has it, otherwise by the file system's
// id, which takes a second call. identify_file looks by path first and opens a descriptor only in
// that second case, then leaves the work to look_at_open_file. Both give nothing rather than an
// identity made without that second answer.
constexpr unsigned int kWanted = STATX_BASIC_STATS | STATX_BTIME | STATX_MNT_ID_UNIQUE;

bool has_unique_mount_id(const struct statx& info) {
    return (info.stx_mask & STATX_MNT_ID_UNIQUE) != 0;
}

// The mount id and birth time are copied only where the mask says the kernel filled them in, and
// stay 0 otherwise. file_system stays 0 here; look_at_open_file fills it in.
FileIdentity identity_of(const struct statx& info) {
    FileIdentity identity;
    if (has_unique_mount_id(info)) identity.mount = info.stx_mnt_id;
    identity.device = static_cast<std::uint64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
    identity.inode = info.stx_ino;
    identity.size = static_cast<std::int64_t>(info.stx_size);
    if ((info.stx_mask & STATX_BTIME) != 0) {
        identity.born_s = info.stx_btime.tv_sec;
        identity.born_ns = info.stx_btime.tv_nsec;
    }
    identity.modified_s = info.stx_mtime.tv_sec;
    identity.modified_ns = info.stx_mtime.tv_nsec;
    identity.changed_s = info.stx_ctime.tv_sec;
    identity.changed_ns = info.stx_ctime.tv_nsec;
    return identity;
}

// Each half becomes unsigned before it is widened: a negative low half would otherwise spread its
// sign over the upper 32 bits. Halves -1 and 2 give 0x2FFFFFFFF.
std::uint64_t file_system_id(const struct statfs& info) {
    return static_cast<std::uint32_t>(info.f_fsid.__val[0]) |
           std::uint64_t{static_cast<std::uint32_t>(info.f_fsid.__val[1])} << 32;
}

// An O_PATH descriptor: it opens nothing of a device's or a FIFO's.
class PathDescriptor {
public:
    explicit PathDescriptor(const std::string& path) : fd_(open_deep(path, O_PATH | O_CLOEXEC)) {}
    ~PathDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    PathDescriptor(const PathDescriptor&) = delete;
    PathDescriptor& operator=(const PathDescriptor&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

std::optional<OpenFileLook> look_at_open_file(int fd) {
    struct statx info {};
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, kWanted, &info) != 0) return std::nullopt;
    OpenFileLook look{identity_of(info), info.stx_mode};
    if (!has_unique_mount_id(info)) {
        struct statfs medium {};
        if (::fstatfs(fd, &medium) != 0) return std::nullopt;
        look.identity.file_system = file_system_id(medium);
    }
    return look;
}

std::optional<FileIdentity> identify_file(const std::string& path) {
    // Declared before the descriptor, so it is destroyed after it and the errno kept outlasts the
    // close() too.
    const KeptErrno kept;
    struct statx info {};
    if (!statx_deep(path, kWanted, info)) return std::nullopt;
    if (has_unique_mount_id(info)) return identity_of(info);
    // The file system's id, asked of the very file the identity is made of.
    const PathDescriptor file(path);
    if (file.fd() < 0) return std::nullopt;
    // Everything is taken anew from the descriptor, nothing from the look by path: the name may
    // lead to another file by now, and mixing the two would describe neither.
    const std::optional<OpenFileLook> look = look_at_open_file(file.fd());
    if (!look) return std::nullopt;
    return look->identity;
}

// Equal identities hash alike because only fields that operator== compares are mixed in. Each step
// depends on the hash so far, so the order of the calls is part of the result.
std::size_t hash_of(const FileIdentity& identity) {
    std::size_t hash = 0;
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(identity.mount);
    mix(identity.file_system);
    mix(identity.device);
    mix(identity.inode);
    mix(static_cast<std::uint64_t>(identity.size));
    mix(static_cast<std::uint64_t>(identity.born_s));
    mix(static_cast<std::uint64_t>(identity.born_ns));
    mix(static_cast<std::uint64_t>(identity.modified_s));
    mix(static_cast<std::uint64_t>(identity.modified_ns));
    mix(static_cast<std::uint64_t>(identity.changed_s));
    mix(static_cast<std::uint64_t>(identity.changed_ns));
    return hash;
}

}  // namespace vignettory
