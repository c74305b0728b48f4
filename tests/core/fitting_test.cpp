#include "thumbs/picture/fitting.h"
#include "thumbs/picture/placeholder.h"

#include <gtest/gtest.h>

namespace vignettory {
namespace {

struct FitCase {
    std::int64_t width, height;
    int edge;
    Fit expected;
};

class FitToSquare : public testing::TestWithParam<FitCase> {};

TEST_P(FitToSquare, GivesSizeAndPlace) {
    const FitCase& c = GetParam();
    const Fit fit = fit_to_square(c.width, c.height, c.edge);
    EXPECT_EQ(fit.width, c.expected.width);
    EXPECT_EQ(fit.height, c.expected.height);
    EXPECT_EQ(fit.left, c.expected.left);
    EXPECT_EQ(fit.top, c.expected.top);
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, FitToSquare, testing::Values(
    FitCase{400, 300, 100, {100, 75, 0, 12}},
    FitCase{300, 400, 100, {75, 100, 12, 0}},
    FitCase{500, 500, 64, {64, 64, 0, 0}},
    FitCase{10, 5, 64, {64, 32, 0, 16}},
    FitCase{3, 2, 100, {100, 66, 0, 17}},
    FitCase{2, 3, 24, {16, 24, 4, 0}},
    FitCase{199, 1, 200, {200, 1, 0, 99}},
    FitCase{201, 1, 200, {200, 0, 0, 100}},
    FitCase{1000, 3, 24, {24, 0, 0, 12}},
    FitCase{3, 1000, 24, {0, 24, 12, 0}},
    // Sides whose product with the edge overflows 32 bits.
    FitCase{2000000000, 1000000000, 200, {200, 100, 0, 50}}));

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
    for (int y = 0; y < edge; ++y) {
        for (int x = 0; x < edge; ++x) {
            EXPECT_EQ(p.pixel(x, y), expected[y][x] == 'x' ? kBlack : kWhite) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace vignettory
