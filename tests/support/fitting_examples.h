// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Worked examples of a picture fitted to a square, checked once as numbers
// and once as the pixels of the square the thumbnail routine hands over.

#include <cstdint>
#include <ostream>

#include "thumbs/picture/pixels/fitting.h"

namespace vignettory::test {

struct FittingExample {
    std::int64_t width, height;
    int edge;
    Fit fit;  // 0 x 0 leaves the square plain white

    friend std::ostream& operator<<(std::ostream& out, const FittingExample& example) {
        return out << example.width << " x " << example.height << " at " << example.edge;
    }
};

// Every side small enough for a test file.
inline constexpr FittingExample kFittingExamples[] = {
    {400, 300, 100, {100, 75, 0, 12}},  // 12 white rows above, 13 below
    {300, 400, 100, {75, 100, 12, 0}},
    {500, 500, 64, {64, 64, 0, 0}},
    {10, 5, 64, {64, 32, 0, 16}},       // enlarged
    {3, 2, 100, {100, 66, 0, 17}},
    {2, 3, 24, {16, 24, 4, 0}},
    {199, 1, 200, {200, 1, 0, 99}},
    {201, 1, 200, {200, 0, 0, 100}},    // plain white, still handed over
    {1000, 3, 24, {24, 0, 0, 12}},
    {3, 1000, 24, {0, 24, 12, 0}},
};

}  // namespace vignettory::test
