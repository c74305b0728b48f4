// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells a file's content apart without reading it: the medium it is on,
// the file itself (device and inode, birth time) and what every write
// changes (size, modification and change times, to the nanosecond). The
// change time is the kernel's own and cannot be set back, so a file
// rewritten and given its old modification time still looks changed.
//
// Device, inode and times alone repeat across media: a card reader or a loop
// device keeps its device number when its medium is swapped, and two cards
// written alike (a camera's numbering, an image tool's copies) give their
// files the same inode numbers and times. So the medium is named too: by the
// mount's unique id where the kernel has one (Linux 6.8 and later; each
// mount gets a new one, never given again until the next boot), and
// otherwise by the file system's id, which file systems with a volume UUID
// (ext4, btrfs, XFS) take from it; FAT and exFAT take it from the device
// number, so there only the birth times may tell two cards apart.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vignettory {

struct FileIdentity {
    std::uint64_t mount = 0;        // the mount's unique id; 0 where the kernel has none
    std::uint64_t file_system = 0;  // the file system's id where there is no mount id, else 0
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t born_s = 0;  // 0 where the file system keeps no birth time
    std::int64_t born_ns = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_s = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileIdentity&) const = default;
};

struct OpenFileLook {
    FileIdentity identity;
    mode_t mode = 0;  // type and permissions, as st_mode has them
};

// The identity and type of the file open as `fd` (a descriptor of any kind,
// O_PATH too); none with errno as the failing call left it.
std::optional<OpenFileLook> look_at_open_file(int fd);

// The identity of what `path` names now, at any depth (a symbolic link counts
// as what it points to); none when it cannot be looked at. Keeps errno either
// way: a failed look-up is no error of the file's, and an error report after
// it reads what the file's own reading left.
std::optional<FileIdentity> identify_file(const std::string& path);

std::size_t hash_of(const FileIdentity& identity);

}  // namespace vignettory
