// SPDX-License-Identifier: GPL-3.0-or-later
// The placeholder for screens with more pixels: the same picture, larger.

#include <gtest/gtest.h>

#include "tests/support/picture_printing.h"
#include "thumbs/picture/pixels/placeholder.h"

namespace vignettory {
namespace {

// Compares the placeholder made for a device edge with the one made for the logical edge alone.
// The table covers ratios from 1 to 2, whole and fractional, pixel by pixel; two more tests pin
// the case of equal edges and the width of the frame at double size.
struct Scaling {
    int edge;
    int device_edge;
};

class ScaledPlaceholder : public testing::TestWithParam<Scaling> {};

TEST_P(ScaledPlaceholder, EveryPixelIsPickedFromThePlaceholderAtTheLogicalEdge) {
    const auto [edge, device_edge] = GetParam();
    const Picture logical = make_placeholder(edge);
    const Picture scaled = make_placeholder(edge, device_edge);
    ASSERT_EQ(scaled.width(), device_edge);
    ASSERT_EQ(scaled.height(), device_edge);
    for (int y = 0; y < device_edge; ++y) {
        for (int x = 0; x < device_edge; ++x) {
            // Multiplying before dividing keeps the fraction: from 24 to 36, columns 0 to 5 pick
            // 0, 0, 1, 2, 2, 3.
            ASSERT_EQ(scaled.pixel(x, y), logical.pixel(x * edge / device_edge, y * edge / device_edge))
                << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, ScaledPlaceholder,
                         testing::Values(Scaling{24, 24}, Scaling{24, 48}, Scaling{24, 36}, Scaling{100, 125},
                                         Scaling{200, 400}));

TEST(ScaledPlaceholder, AtTheSameEdgeItIsThePlaceholderItself) {
    EXPECT_EQ(make_placeholder(64, 64), make_placeholder(64));
}

TEST(ScaledPlaceholder, AtTwiceTheEdgeTheFrameIsTwoPixelsWide) {
    const Picture scaled = make_placeholder(10, 20);
    // Columns 1, 2 and 18 pick logical columns 0, 1 and 9, of which 0 and 9 are frame.
    EXPECT_EQ(scaled.pixel(1, 10), kBlack);
    EXPECT_EQ(scaled.pixel(2, 10), kWhite);
    EXPECT_EQ(scaled.pixel(18, 10), kBlack);
}

}  // namespace
}  // namespace vignettory
