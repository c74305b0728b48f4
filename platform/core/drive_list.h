// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The machine's drives, for the folder tree's top level. Linux has no drive
// letters: a drive is a mounted filesystem that holds a user's files, read
// from the kernel's mount table with libmount (never by stat()ing a mount,
// which would block on a dead network server).

#include <string>
#include <vector>

namespace vignettory {

struct Drive {
    // "/run/media/ann/USB STICK" for a removable medium, "/ [system]" or
    // "/home []" for another local filesystem, "/mnt/nas server:/export" for
    // a network share. Bytes as the mount table gives them (escapes decoded).
    std::string caption;
    // The mount point and a "/", or "/" alone for the root. Taken from the
    // mount point itself, since a mount point may hold blanks.
    std::string path;
};

struct DriveSources {
    std::string mountinfo = "/proc/self/mountinfo";
    // Its links' names are the volume labels, blanks written as \x20.
    std::string labels_folder = "/dev/disk/by-label";
};

// The drives in mount point order, byte by byte, so "/" comes first.
//
// Shown: "/" always; every other mount whose source is a block device
// (/dev/...) or that is a network filesystem. Not shown: pseudo and system
// filesystems, system places (/boot, /usr, /var, /run other than /run/media,
// ...), hidden folders, bind mounts, a second mount of a source already
// shown, and a mount hidden by a later mount on the same point.
//
// Throws std::system_error, with errno set to its code, when the mount table
// cannot be read. A missing labels folder only empties the brackets.
std::vector<Drive> list_drives(const DriveSources& sources = {});

}  // namespace vignettory
