// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What tells a file's content apart without reading it: the file itself
// (device and inode) and what every write changes (size, modification and
// change times, to the nanosecond). The change time is the kernel's own and
// cannot be set back, so a file rewritten and given its old modification
// time still looks changed.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace vignettory {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_s = 0;
    std::int64_t modified_ns = 0;
    std::int64_t changed_s = 0;
    std::int64_t changed_ns = 0;

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity identity_of(const struct stat& info);

// The identity of what `path` names now (a symbolic link counts as what it
// points to); none when it cannot be looked at.
std::optional<FileIdentity> identify_file(const std::string& path);

std::size_t hash_of(const FileIdentity& identity);

}  // namespace vignettory
