// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// open() and stat() for a path of any length. The kernel refuses a path of
// PATH_MAX bytes or more (ENAMETOOLONG) however real its folders are, so a
// folder nested deep enough could neither be listed nor have its files
// opened. Such a path is walked a piece at a time instead: each piece,
// shorter than the limit, is opened relative to the descriptor of the folder
// that the pieces before it reached (openat). A shorter path takes the one
// ordinary call, so it costs nothing more.

#include <string>

#include <sys/stat.h>

namespace vignettory {

// As open(2): a descriptor, or -1 with errno as the failing call left it.
int open_deep(const std::string& path, int flags);

// As stat(2), following symbolic links: false with errno set on failure.
bool stat_deep(const std::string& path, struct stat& info);

// As statx(2) asked for `mask`, following symbolic links and synchronising
// as stat(2) does: false with errno set on failure.
bool statx_deep(const std::string& path, unsigned int mask, struct statx& info);

}  // namespace vignettory
