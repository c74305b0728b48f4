#pragma once
// How long the main thread may wait on anything that a medium controls: an
// old worker that is still reading a file, a folder's listing. A card or a
// share that stalls can hold a call in the kernel for ever, so past this the
// main thread stops waiting and the work goes on, or is left, elsewhere.
// Well under the half second after which a window seems frozen.

#include <chrono>

namespace vignettory::limits {

inline constexpr std::chrono::milliseconds kMediumWait{200};

}  // namespace vignettory::limits
