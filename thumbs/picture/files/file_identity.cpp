// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/file_identity.h"

#include <functional>

namespace vignettory {

FileIdentity identity_of(const struct stat& info) {
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modified_s = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    identity.changed_s = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    identity.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
    return identity;
}

std::optional<FileIdentity> identify_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return identity_of(info);
}

std::size_t hash_of(const FileIdentity& identity) {
    std::size_t hash = 0;
    const auto mix = [&hash](std::uint64_t value) {
        hash ^= std::hash<std::uint64_t>{}(value) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(identity.device);
    mix(identity.inode);
    mix(static_cast<std::uint64_t>(identity.size));
    mix(static_cast<std::uint64_t>(identity.modified_s));
    mix(static_cast<std::uint64_t>(identity.modified_ns));
    mix(static_cast<std::uint64_t>(identity.changed_s));
    mix(static_cast<std::uint64_t>(identity.changed_ns));
    return hash;
}

}  // namespace vignettory
