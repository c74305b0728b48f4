// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A medium that stalls on command, for tests that run anywhere: while one
// lives, every open of a picture file (the C library's open(), which this
// fixture stands in front of) blocks in a StallGate, asleep like a thread in
// the kernel, while the file's name holds the text given to stall(). The
// opens are recorded too. One at a time per process; the destructor ends the
// stall.

#include <string>
#include <vector>

namespace vignettory::test {

class StalledOpens {
public:
    StalledOpens();
    ~StalledOpens();
    StalledOpens(const StalledOpens&) = delete;
    StalledOpens& operator=(const StalledOpens&) = delete;

    // Opens of paths that contain `part` block until release().
    void stall(const std::string& part);
    void release();

    // Opens blocked right now.
    int stalled() const;
    // Every path opened (or blocked) so far, in order.
    std::vector<std::string> opened() const;
};

}  // namespace vignettory::test
