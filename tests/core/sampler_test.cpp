// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/sampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/support/picture_printing.h"

namespace vignettory {
namespace {

using Mode = Sampler::Mode;

// A source where every pixel differs, and a two-colour one with thin lines.
Rgb varied(std::int64_t x, std::int64_t y) {
    // The casts keep the low eight bits. As 37 and 53 are odd, red repeats only every 256 columns
    // and green only every 256 rows, well beyond the largest shape here, so one wrongly picked
    // pixel shows.
    return {static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53),
            static_cast<std::uint8_t>(x * y + 7)};
}
// Black columns are 3, 10, 17 and so on, black rows 2, 7, 12 and so on; both are one pixel thin.
Rgb lines(std::int64_t x, std::int64_t y) { return x % 7 == 3 || y % 5 == 2 ? kBlack : kWhite; }

using Source = Rgb (*)(std::int64_t, std::int64_t);

// Width and height are those of the stored picture. A quarter turn swaps the axes: 40x30 turned
// clockwise onto 9x12 maps the 30 stored rows to 9 columns.
struct Shape {
    std::int64_t width, height;
    int target_width, target_height;  // of the turned picture
    Mode mode;
    Orientation orientation = Orientation::Normal;
};

Picture feed_rows(const Shape& s, Source source, const std::vector<std::int64_t>& order) {
    Sampler sampler(s.width, s.height, s.target_width, s.target_height, s.mode, s.orientation);
    for (const std::int64_t y : order) {
        // Rows the sampler does not need are skipped, as a decoder would, so the order may name
        // every row.
        if (sampler.needs_row(y)) sampler.put_row(y, [&](std::int64_t x) { return source(x, y); });
    }
    return sampler.take();
}

std::vector<std::int64_t> rows_upwards(std::int64_t height) {
    std::vector<std::int64_t> order;
    // The test comes before the decrement, so height 3 gives 2, 1, 0 and height 0 gives nothing.
    for (std::int64_t y = height; y-- > 0;) order.push_back(y);
    return order;
}

std::vector<std::int64_t> rows_downwards(std::int64_t height) {
    std::vector<std::int64_t> order = rows_upwards(height);
    std::reverse(order.begin(), order.end());
    return order;
}

class SamplerShapes : public testing::TestWithParam<Shape> {};

// Decoders of bottom-up files deliver the last row first.
TEST_P(SamplerShapes, RowOrderDoesNotMatter) {
    const Shape s = GetParam();
    // Picking copies single pixels, so each should differ; combining is tried on black lines that
    // a span must not lose.
    const Source source = s.mode == Mode::Pick ? varied : lines;
    EXPECT_TRUE(test::same_pixels(feed_rows(s, source, rows_upwards(s.height)),
                                  feed_rows(s, source, rows_downwards(s.height))));
}

TEST_P(SamplerShapes, UniformRowsEqualRowsOfOneColour) {
    const Shape s = GetParam();
    const Rgb colour{10, 20, 30};
    // The one-colour band is half open: height 30 gives rows 10 to 28, leaving row 29 to be fed
    // pixel by pixel, so band and ordinary rows can meet within one target row.
    const std::int64_t first = s.height / 3;
    const std::int64_t last = s.height - 1;
    const auto source = [&](std::int64_t x, std::int64_t y) {
        return y >= first && y < last ? colour : lines(x, y);
    };

    Sampler row_by_row(s.width, s.height, s.target_width, s.target_height, s.mode, s.orientation);
    Sampler uniform(s.width, s.height, s.target_width, s.target_height, s.mode, s.orientation);
    for (std::int64_t y = 0; y < s.height; ++y) {
        const auto pixel = [&](std::int64_t x) { return source(x, y); };
        if (row_by_row.needs_row(y)) row_by_row.put_row(y, pixel);
        if (uniform.needs_row(y) && (y < first || y >= last)) uniform.put_row(y, pixel);
    }
    // The band comes after the last row, so this also covers rows arriving out of order.
    uniform.put_uniform_rows(first, last, colour);
    EXPECT_TRUE(test::same_pixels(uniform.take(), row_by_row.take()));
}

TEST_P(SamplerShapes, MissingColumnsTakeTheMissingColour) {
    const Shape s = GetParam();
    const Rgb missing{200, 100, 50};
    // Rounded down: width 5 leaves columns 0 and 1 present, and 2 to 4 must come out in the
    // missing colour.
    const std::int64_t present = s.width / 2;
    Sampler cut(s.width, s.height, s.target_width, s.target_height, s.mode, s.orientation);
    Sampler whole(s.width, s.height, s.target_width, s.target_height, s.mode, s.orientation);
    for (std::int64_t y = 0; y < s.height; ++y) {
        const auto truncated = [&](std::int64_t x) {
            EXPECT_LT(x, present);  // never asked for a column the file does not hold
            return lines(x, y);
        };
        const auto padded = [&](std::int64_t x) { return x < present ? lines(x, y) : missing; };
        if (cut.needs_row(y)) cut.put_row(y, truncated, present, missing);
        if (whole.needs_row(y)) whole.put_row(y, padded);
    }
    EXPECT_TRUE(test::same_pixels(cut.take(), whole.take()));
}

INSTANTIATE_TEST_SUITE_P(Shapes, SamplerShapes, testing::Values(
    Shape{40, 30, 12, 9, Mode::Pick},          // shrinks
    Shape{5, 3, 17, 10, Mode::Pick},           // grows
    Shape{40, 30, 12, 9, Mode::CombineByAnd},  // shrinks, uneven spans
    Shape{40, 6, 20, 9, Mode::CombineByAnd},   // one axis shrinks, the other grows
    // Turned: stored rows become columns of the result, or come in reverse.
    Shape{40, 30, 9, 12, Mode::Pick, Orientation::TurnClockwise},
    Shape{5, 3, 10, 17, Mode::Pick, Orientation::Transverse},
    Shape{40, 30, 12, 9, Mode::Pick, Orientation::Turn180}));

// A pick is the source column under the target column's centre, (2i + 1) * source / (2 * target)
// rounded down: 6 onto 3 gives 6/6, 18/6 and 30/6, so 1, 3, 5.
struct PickCase {
    std::int64_t source;
    int target;
    std::vector<std::int64_t> picks;
};

class PickedColumns : public testing::TestWithParam<PickCase> {};

TEST_P(PickedColumns, SpreadEvenlyFromTheCentres) {
    const PickCase& c = GetParam();
    // The picks are settled at construction; no row has to be put first.
    const Sampler sampler(c.source, 1, c.target, 1, Mode::Pick);
    EXPECT_EQ(sampler.picked_columns(), c.picks);
}

// The last case needs 64-bit sums: 3 * 2000000000 is already past 32 bits before the division by
// 4.
INSTANTIATE_TEST_SUITE_P(Axes, PickedColumns, testing::Values(
    PickCase{6, 3, {1, 3, 5}},
    PickCase{2, 4, {0, 0, 1, 1}},
    PickCase{5, 5, {0, 1, 2, 3, 4}},
    PickCase{2000000000, 2, {500000000, 1500000000}}));

}  // namespace
}  // namespace vignettory
