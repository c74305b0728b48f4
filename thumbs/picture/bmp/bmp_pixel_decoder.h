// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colour of one stored pixel of an uncompressed BMP row, for every bit
// depth: table indexes, 5-5-5, bit fields, blue-green-red.

#include <cstdint>

#include "thumbs/picture/bmp/bmp_layout.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

// One colour channel under a bit mask, scaled to 0..255 so that the largest
// value the mask can hold is 255 (a 5-bit white is 255, not 248). A zero mask
// gives 0; a mask with gaps counts from its lowest to its highest bit.
class BmpChannel {
public:
    explicit BmpChannel(std::uint32_t mask);
    std::uint8_t operator()(std::uint32_t pixel) const;

private:
    std::uint32_t mask_;
    int shift_;
    std::uint64_t largest_;
};

class BmpPixelDecoder {
public:
    explicit BmpPixelDecoder(const BmpLayout& layout);

    // Where column x starts in its row, and how many bytes hold it.
    std::int64_t first_byte(std::int64_t x) const { return x * bits_per_pixel_ / 8; }
    int byte_count() const { return bits_per_pixel_ < 8 ? 1 : bits_per_pixel_ / 8; }

    // `bytes` points at first_byte(x) of a row, with byte_count() bytes readable.
    Rgb colour(const std::uint8_t* bytes, std::int64_t x) const;

private:
    enum class Kind { Indexed, BlueGreenRed, Masked16, Masked32 };

    Rgb table_colour(std::uint8_t byte, std::int64_t x) const;
    Rgb masked_colour(std::uint32_t pixel) const;

    Kind kind_;
    int bits_per_pixel_;
    BmpPalette palette_;
    BmpChannel red_;
    BmpChannel green_;
    BmpChannel blue_;
};

}  // namespace vignettory
