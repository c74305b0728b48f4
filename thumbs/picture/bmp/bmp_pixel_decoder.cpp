// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_pixel_decoder.h"

#include <bit>

namespace vignettory {

// Turns the stored bytes of one pixel into an Rgb. The decoder settles the kind of pixel once,
// from the layout, and colour() branches on it: an index cut out of one byte, three bytes taken in
// reverse, or a little-endian number put through three channels. Each channel derives its shift
// and largest value from its mask beforehand, so 0x03E0 gives 5 and 31.
BmpChannel::BmpChannel(std::uint32_t mask)
    : mask_(mask),
      shift_(mask == 0 ? 0 : std::countr_zero(mask)),
      largest_(mask == 0 ? 0 : (std::uint64_t{1} << std::bit_width(mask >> shift_)) - 1) {}

std::uint8_t BmpChannel::operator()(std::uint32_t pixel) const {
    // An empty mask has no range to scale over, and the division below would be by zero.
    if (largest_ == 0) return 0;
    const std::uint64_t value = (pixel & mask_) >> shift_;
    // Half the divisor is added to round to nearest: 16 of 31 gives (4080 + 15) / 31 = 132. The
    // product needs 64 bits for wide masks.
    return static_cast<std::uint8_t>((value * 255 + largest_ / 2) / largest_);
}

namespace {

std::uint32_t pixel_mask(int bits_per_pixel) {
    // Shifting a 32-bit one by 32 is undefined, hence the separate case.
    return bits_per_pixel >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << bits_per_pixel) - 1;
}

}  // namespace

// Mask bits above the pixel's own width would read bytes of the next pixel;
// they are dropped, so that such a channel scales over the bits it really has.
BmpPixelDecoder::BmpPixelDecoder(const BmpLayout& layout)
    : kind_(layout.has_table_colours()        ? Kind::Indexed
            : layout.bits_per_pixel == 24    ? Kind::BlueGreenRed
            : layout.bits_per_pixel == 16    ? Kind::Masked16
                                             : Kind::Masked32),
      bits_per_pixel_(layout.bits_per_pixel),
      palette_(layout.palette),
      red_(layout.masks.red & pixel_mask(layout.bits_per_pixel)),
      green_(layout.masks.green & pixel_mask(layout.bits_per_pixel)),
      blue_(layout.masks.blue & pixel_mask(layout.bits_per_pixel)) {}

Rgb BmpPixelDecoder::colour(const std::uint8_t* bytes, std::int64_t x) const {
    switch (kind_) {
        case Kind::Indexed: return table_colour(bytes[0], x);
        case Kind::BlueGreenRed: return {bytes[2], bytes[1], bytes[0]};
        case Kind::Masked16: return masked_colour(bytes[0] | std::uint32_t{bytes[1]} << 8);
        case Kind::Masked32:
            return masked_colour(bytes[0] | std::uint32_t{bytes[1]} << 8 |
                                 std::uint32_t{bytes[2]} << 16 | std::uint32_t{bytes[3]} << 24);
    }
    return kBlack;
}

// The first pixel of a byte lies in its highest bits.
Rgb BmpPixelDecoder::table_colour(std::uint8_t byte, std::int64_t x) const {
    const int bit_in_byte = static_cast<int>(x * bits_per_pixel_ % 8);
    // At 4 bits, x = 3 starts at bit 4, so the shift is 0 and the low nibble is taken.
    const int shift = 8 - bits_per_pixel_ - bit_in_byte;
    const auto index = static_cast<std::uint8_t>((byte >> shift) & pixel_mask(bits_per_pixel_));
    return palette_[index];
}

Rgb BmpPixelDecoder::masked_colour(std::uint32_t pixel) const {
    return {red_(pixel), green_(pixel), blue_(pixel)};
}

}  // namespace vignettory
