// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The colours the tests fill their pictures with.

#include "thumbs/picture/pixels/picture.h"

namespace vignettory::test {

inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 160, 0};
inline constexpr Rgb kBlue{0, 0, 255};

}  // namespace vignettory::test
