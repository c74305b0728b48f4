// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How GoogleTest shows pictures and colours, for every test of the core: one
// definition, so that a picture prints alike in every file of the binary.

#include <iosfwd>
#include <ostream>

#include <gtest/gtest.h>

#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

// "(r, g, b)".
void PrintTo(const Rgb& colour, std::ostream* out);

// The sides, and for a small picture of few colours its pixels as letters,
// one a colour, with what each letter stands for.
void PrintTo(const Picture& picture, std::ostream* out);

namespace test {

// Whether the pictures are alike pixel for pixel; if not, the message says
// where they differ first and in how many pixels.
testing::AssertionResult same_pixels(const Picture& actual, const Picture& expected);

}  // namespace test
}  // namespace vignettory
