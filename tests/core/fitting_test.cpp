// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/fitting.h"
#include "thumbs/picture/pixels/placeholder.h"

#include "tests/support/fitting_examples.h"
#include "tests/support/picture_printing.h"

#include <gtest/gtest.h>

namespace vignettory {
namespace {

using test::FittingExample;

class FitToSquare : public testing::TestWithParam<FittingExample> {};

// Checks size and offsets apart, so a failure names the wrong one. For 2000000000 by 1000000000 in
// 200, the long side becomes 200 and the short one 100, and (200 - 100) / 2 puts it 50 from the
// top.
TEST_P(FitToSquare, GivesSizeAndPlace) {
    const FittingExample& c = GetParam();
    const Fit fit = fit_to_square(c.width, c.height, c.edge);
    EXPECT_EQ(fit.width, c.fit.width);
    EXPECT_EQ(fit.height, c.fit.height);
    EXPECT_EQ(fit.left, c.fit.left);
    EXPECT_EQ(fit.top, c.fit.top);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FitToSquare, testing::ValuesIn(test::kFittingExamples));

// Sides whose product with the edge overflows 32 bits.
INSTANTIATE_TEST_SUITE_P(HugeSides, FitToSquare, testing::Values(
    FittingExample{2000000000, 1000000000, 200, {200, 100, 0, 50}}));

// The first stroke has x equal to y, the second x + y equal to 6, the edge; on the true diagonal
// it would be 5.
TEST(Placeholder, FrameAndCrossOneBelowTheDiagonal) {
    const int edge = 6;
    const Picture p = make_placeholder(edge);
    // x marks black; the second stroke runs from (5,1) to (1,5).
    const char* expected[] = {
        "xxxxxx",
        "xx...x",
        "x.x.xx",
        "x..x.x",
        "x.x.xx",
        "xxxxxx",
    };
    // The drawing is indexed row first, pixel() column first.
    for (int y = 0; y < edge; ++y) {
        for (int x = 0; x < edge; ++x) {
            EXPECT_EQ(p.pixel(x, y), expected[y][x] == 'x' ? kBlack : kWhite) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vignettory
