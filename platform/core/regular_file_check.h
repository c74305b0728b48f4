// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether a path names a regular file, asked from a thread that must not
// wait on the medium for long (the main thread, before it hands a file to
// the desktop). The look (stat, following symbolic links, for a path of any
// length) runs on a thread of its own and is waited for at most `bound`; one
// that takes longer is left to end by itself whenever its medium answers,
// and at most limits::kFileChecksLeftRunning of those are alive at once.

#include <chrono>
#include <functional>
#include <string>

namespace vignettory {

enum class FileKind {
    regular,
    other,       // a folder, a FIFO, a device, a socket
    unreadable,  // stat failed; `error` says why
    no_answer,   // the medium did not answer within the bound
};

struct FileCheck {
    FileKind kind = FileKind::unreadable;
    int error = 0;
};

// What the look's thread does with the path; tests stand one that stalls on
// command in for a medium.
using FileLook = std::function<FileCheck(const std::string& path)>;

// stat_deep and the file's type.
FileCheck look_at_file(const std::string& path);

// Never throws: a thread that cannot be started gives `unreadable` with the
// reason.
FileCheck check_regular_file(const std::string& path, std::chrono::milliseconds bound,
                             const FileLook& look = look_at_file);

}  // namespace vignettory
