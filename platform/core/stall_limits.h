// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How long the main thread may wait on anything that a medium controls: an
// old worker that is still reading a file, a folder's listing. A card or a
// share that stalls can hold a call in the kernel for ever, so past this the
// main thread stops waiting and the work goes on, or is left, elsewhere.
// Well under the half second after which a window seems frozen.

#include <chrono>

namespace vignettory::limits {

inline constexpr std::chrono::milliseconds kMediumWait{200};

// Threads left behind on a stalled medium that may still be alive at once.
// Each holds a stack, an open file and perhaps a picture's decoding memory.
// At the cap a new worker waits on its own thread, before it touches the
// medium, until one of them has ended; the window is not held meanwhile.
inline constexpr int kMaxThreadsLeftBehind = 16;

// How often a worker waiting at that cap looks at its stop flag.
inline constexpr std::chrono::milliseconds kLeftBehindPoll{20};

// How many of the folder tree's listings may be left running at once. Each
// holds a thread and a descriptor until the medium lets it go, perhaps never;
// past this, a folder is not read until one of them has ended, so clicking
// through a dead share cannot pile up threads without end.
inline constexpr int kListingsLeftRunning = 8;

// How many looks at a file the main thread gave up on may be left running
// at once (see platform/core/regular_file_check.h); past this, a file on a
// medium that does not answer is not looked at until one of them has ended.
inline constexpr int kFileChecksLeftRunning = 4;

}  // namespace vignettory::limits
