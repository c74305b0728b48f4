// SPDX-License-Identifier: GPL-3.0-or-later
// Packing a square for the image list: what comes back is the square itself.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/picture_printing.h"
#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/picture/pixels/placeholder.h"

namespace vignettory {
namespace {

// Noise whose neighbours differ by any amount, so that every residual wraps.
Picture noise(int width, int height, unsigned seed) {
    std::mt19937 random(seed);
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The calls inside the braces run from left to right, so one seed gives the same
            // picture on every run and with every compiler.
            picture.set_pixel(x, y, {static_cast<std::uint8_t>(random()), static_cast<std::uint8_t>(random()),
                                     static_cast<std::uint8_t>(random())});
        }
    }
    return picture;
}

// Puts a picture on a white square; left and top are then the corner of the rectangle that packing
// should keep.
Picture on_white(int edge, const Picture& inner, int left, int top) {
    Picture square(edge, edge, kWhite);
    square.draw(inner, left, top);
    return square;
}

Picture unpacked(const PackedPicture& packed) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(packed.edge) *
                                      static_cast<std::size_t>(packed.edge));
    // Passing the edge as the last argument goes with the index y * packed.edge + x below: the
    // rows follow each other without a gap.
    PictureUnpacker().unpack(packed, pixels.data(), packed.edge);
    Picture square(packed.edge, packed.edge);
    for (int y = 0; y < packed.edge; ++y) {
        for (int x = 0; x < packed.edge; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y * packed.edge + x)];
            // A pixel is 0xAARRGGBB, so Rgb{1, 2, 3} comes back as 0xff010203. The top byte is
            // checked here because it is dropped when the Picture is rebuilt.
            EXPECT_EQ(p >> 24, 0xffu);
            square.set_pixel(x, y, {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                                    static_cast<std::uint8_t>(p)});
        }
    }
    return square;
}

struct PackCase {
    std::string name;
    Picture square;
    // The rectangle kept: left, top, width, height.
    int left, top, width, height;
};

class PackRoundTrip : public testing::TestWithParam<PackCase> {};

// The rectangle is checked besides the pixels, since a packer that kept the white margins too
// would still give back an equal square.
TEST_P(PackRoundTrip, UnpacksToTheSameSquareKeepingOnlyTheNonWhiteRectangle) {
    const PackCase& c = GetParam();
    const PackedPicture packed = PicturePacker().pack(c.square);
    EXPECT_EQ(packed.edge, c.square.width());
    EXPECT_EQ(packed.left, c.left);
    EXPECT_EQ(packed.top, c.top);
    EXPECT_EQ(packed.width, c.width);
    EXPECT_EQ(packed.height, c.height);
    EXPECT_EQ(unpacked(packed), c.square);
}

// Takes the picture by value and changes that copy, so the call can stand inside the table below.
Picture with_white_hole(Picture picture, int x, int y) {
    picture.set_pixel(x, y, kWhite);
    return picture;
}

// An all-white square keeps an empty rectangle with all four numbers 0. The tall band leaves 2
// white columns on its left and 9 - 2 - 4 = 3 on its right, so the margins need not be equal. The
// hole at a corner of the noise must not shrink the rectangle, because other pixels in that row
// and column are not white.
INSTANTIATE_TEST_SUITE_P(Squares, PackRoundTrip, testing::Values(
    PackCase{"placeholder", make_placeholder(24), 0, 0, 24, 24},
    PackCase{"white_all_over", Picture(8, 8, kWhite), 0, 0, 0, 0},
    PackCase{"noise_all_over", noise(33, 33, 1), 0, 0, 33, 33},
    PackCase{"wide_band", on_white(200, noise(200, 150, 2), 0, 25), 0, 25, 200, 150},
    PackCase{"tall_band_odd_margin", on_white(9, noise(4, 9, 3), 2, 0), 2, 0, 4, 9},
    PackCase{"white_inside_the_picture_stays", on_white(10, with_white_hole(noise(6, 6, 4), 0, 0), 2, 2), 2, 2, 6, 6},
    PackCase{"one_dark_pixel", on_white(5, Picture(1, 1, kBlack), 4, 4), 4, 4, 1, 1},
    PackCase{"single_pixel_square", Picture(1, 1, Rgb{1, 2, 3}), 0, 0, 1, 1}),
    [](const testing::TestParamInfo<PackCase>& row) { return row.param.name; });

TEST(PackedPicture, OneToolPacksAndUnpacksManySquaresOfDifferentSizes) {
    PicturePacker packer;
    PictureUnpacker unpacker;
    const Picture big = on_white(64, noise(64, 40, 5), 0, 12);
    const Picture small = noise(3, 3, 6);
    const PackedPicture first = packer.pack(big);
    const PackedPicture second = packer.pack(small);
    std::vector<std::uint32_t> pixels(64 * 64);
    unpacker.unpack(first, pixels.data(), 64);
    unpacker.unpack(second, pixels.data(), 64);
    // Both are unpacked after the second pack(), so a packer that reused the first result's bytes
    // would show up here.
    EXPECT_EQ(unpacked(first), big);
    EXPECT_EQ(unpacked(second), small);
}

TEST(PackedPicture, RefusesWhatIsNoSquare) {
    PicturePacker packer;
    EXPECT_THROW(packer.pack(Picture()), std::invalid_argument);
    // The packed form holds a single edge for the whole picture, which cannot describe 4 by 3.
    EXPECT_THROW(packer.pack(Picture(4, 3)), std::invalid_argument);
}

TEST(PackedPicture, DamagedBytesFailInsteadOfPaintingGarbage) {
    PackedPicture packed = PicturePacker().pack(noise(16, 16, 7));
    // The edge and the rectangle still say 16 by 16, so the loss can only be noticed from the
    // compressed bytes themselves.
    packed.compressed.resize(packed.compressed.size() / 2);
    std::vector<std::uint32_t> pixels(16 * 16);
    EXPECT_THROW(PictureUnpacker().unpack(packed, pixels.data(), 16), std::runtime_error);
}

}  // namespace
}  // namespace vignettory
