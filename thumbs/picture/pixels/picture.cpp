// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/picture.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vignettory {

// Keeps all pixels in one contiguous byte array, which the accessors and draw address through the
// same offset arithmetic. Negative sides are clamped to 0, and an empty picture allocates nothing.
// Pixel access does not check its coordinates, so callers must stay inside the picture; only draw
// clips.
Picture::Picture(int width, int height, Rgb fill)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
    if (empty()) return;
    pixels_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 3);
    for (std::size_t i = 0; i < pixels_.size(); i += 3) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
    }
}

Rgb Picture::pixel(int x, int y) const {
    const std::uint8_t* p = pixels_.data() + offset(x, y);
    return {p[0], p[1], p[2]};
}

void Picture::set_pixel(int x, int y, Rgb colour) {
    std::uint8_t* p = pixels_.data() + offset(x, y);
    p[0] = colour.r;
    p[1] = colour.g;
    p[2] = colour.b;
}

void Picture::draw(const Picture& source, int x, int y) {
    if (source.empty() || empty()) return;
    // Bounds are in source coordinates: a source 10 wide drawn at x = -3 onto a width of 5 copies
    // columns 3 to 7.
    const int first_column = std::max(0, -x);
    const int last_column = std::min(source.width(), width_ - x);  // exclusive
    const int first_row = std::max(0, -y);
    const int last_row = std::min(source.height(), height_ - y);
    // A negative column count would turn into a huge size_t below; an empty row range simply skips
    // the loop.
    if (first_column >= last_column) return;
    const std::size_t run = static_cast<std::size_t>(last_column - first_column) * 3;
    for (int row_index = first_row; row_index < last_row; ++row_index) {
        std::memcpy(pixels_.data() + offset(x + first_column, y + row_index),
                    source.row(row_index) + static_cast<std::size_t>(first_column) * 3, run);
    }
}

}  // namespace vignettory
