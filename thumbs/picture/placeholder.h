#pragma once
// The picture every list item shows until its thumbnail is ready.

#include "thumbs/picture/picture.h"

namespace vignettory {

// A white `edge` x `edge` square with a one-pixel black frame and a black
// cross: pixels (i, i), and (edge - i, i) for i from 1, so the second stroke
// runs one pixel below the exact top-right to bottom-left diagonal.
Picture make_placeholder(int edge);

}  // namespace vignettory
