// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where a picture of W x H pixels goes on a square of edge E: its longer side
// becomes E, the shorter one keeps the ratio (truncated), and it is centred
// with any odd margin pixel on the right or at the bottom.

#include <cstdint>

namespace vignettory {

struct Fit {
    int width = 0;   // w: may be 0 when the picture is very long and thin
    int height = 0;  // h
    int left = 0;    // x = (E - w) div 2
    int top = 0;     // y = (E - h) div 2
};

// `width` and `height` above 0 and at most limits::kMaxPictureSide; `edge` within
// limits::kMinEdge..kMaxEdge. The products are taken in 64 bits, so no side overflows.
Fit fit_to_square(std::int64_t width, std::int64_t height, int edge);

}  // namespace vignettory
