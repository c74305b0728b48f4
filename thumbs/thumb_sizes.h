// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The size selector's choices: the thumbnail edge in pixels and the icon
// list's font size in points, by the selector's position.

#include <array>

namespace vignettory {

inline constexpr std::array<int, 6> Thumb_sizes{24, 32, 64, 100, 150, 200};
inline constexpr std::array<int, 6> Thumb_font_sizes{6, 7, 8, 9, 10, 12};

// The selector's position at start-up, and its edge: 64 pixels.
inline constexpr int kStartSizePosition = 2;
inline constexpr int kStartEdge = Thumb_sizes[kStartSizePosition];

}  // namespace vignettory
