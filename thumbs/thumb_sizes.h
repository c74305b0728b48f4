#pragma once
// The size selector's choices: the thumbnail edge in pixels and the icon
// list's font size in points, by the selector's position.

#include <array>

namespace vignettory {

inline constexpr std::array<int, 6> Thumb_sizes{24, 32, 64, 100, 150, 200};
inline constexpr std::array<int, 6> Thumb_font_sizes{6, 7, 8, 9, 10, 12};

}  // namespace vignettory
