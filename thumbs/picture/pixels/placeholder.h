// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture every list item shows until its thumbnail is ready.

#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

// A white `edge` x `edge` square with a one-pixel black frame and a black
// cross: pixels (i, i), and (edge - i, i) for i from 1, so the second stroke
// runs one pixel below the exact top-right to bottom-left diagonal.
Picture make_placeholder(int edge);

// The placeholder of `edge` for a screen with more pixels: scaled to
// `device_edge` by picking, so that it looks the same, only larger.
Picture make_placeholder(int edge, int device_edge);

}  // namespace vignettory
