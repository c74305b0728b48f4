// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/placeholder.h"

#include <cstdint>

namespace vignettory {

// Draws the frame and both strokes in a single pass over the edge, and enlarges the finished
// square by nearest-lower picking for denser screens.
Picture make_placeholder(int edge) {
    Picture picture(edge, edge, kWhite);
    for (int i = 0; i < edge; ++i) {
        picture.set_pixel(i, 0, kBlack);
        picture.set_pixel(i, edge - 1, kBlack);
        picture.set_pixel(0, i, kBlack);
        picture.set_pixel(edge - 1, i, kBlack);
        picture.set_pixel(i, i, kBlack);
        // At i = 0 the column would be `edge`, one past the row's end.
        if (i > 0) picture.set_pixel(edge - i, i, kBlack);
    }
    return picture;
}

Picture make_placeholder(int edge, int device_edge) {
    const Picture placeholder = make_placeholder(edge);
    if (device_edge == edge) return placeholder;
    Picture scaled(device_edge, device_edge);
    for (int y = 0; y < device_edge; ++y) {
        // Multiplied in 64 bits, then truncated: from edge 100 to 150, row 149 picks row 99, so
        // the index stays below `edge`.
        const int from_y = static_cast<int>(std::int64_t{y} * edge / device_edge);
        for (int x = 0; x < device_edge; ++x) {
            const int from_x = static_cast<int>(std::int64_t{x} * edge / device_edge);
            scaled.set_pixel(x, y, placeholder.pixel(from_x, from_y));
        }
    }
    return scaled;
}

}  // namespace vignettory
