// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the making of a folder's thumbnails is made with: the program takes
// the defaults; tests and benchmarks steer the decoders, the routine, the
// budget and the cache's settle time through it, given to the main window
// or the worker when they are made.

#include <chrono>
#include <memory>
#include <string>

#include "thumbs/picture/limits.h"

namespace vignettory {

class DecodingBudget;
class DecodingTerms;
class ThumbnailHost;
struct ThumbnailOutcome;

// The routine that makes one thumbnail (thumbs/making/thumbnail_routine.h's
// process_image_in_folder, unless a test stands in for it).
using ThumbnailRoutine = ThumbnailOutcome (*)(const std::string& folder_path, const std::string& file_name,
                                              int thumb_size, ThumbnailHost& host, DecodingTerms& terms);

struct MakingOptions {
    static constexpr int kMachineChoice = -1;
    // Decoders beside the worker: 0 for none, by default
    // decoders_for_this_machine().
    int decoders = kMachineChoice;
    // The routine that makes one thumbnail; none: the program's own.
    ThumbnailRoutine routine = nullptr;
    // The budget of decoding memory; none: the program's own.
    std::shared_ptr<DecodingBudget> budget;
    // How long before it was opened a file must have been changed last for
    // its square to be kept by the cache the window makes (ThumbnailCache);
    // tests that make a file and show it at once give 0.
    std::chrono::nanoseconds cache_settle{limits::kThumbnailCacheSettleNs};
    // A picture made in less than this ended at once (an empty file, a
    // header that fails, a kept square): after a run of such pictures the
    // decoders rest and the worker makes the items alone, until a picture
    // takes longer. Tests that must see the rest whatever the machine's load
    // give more.
    std::chrono::nanoseconds ends_at_once{std::chrono::microseconds(250)};
};

}  // namespace vignettory
