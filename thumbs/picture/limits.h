#pragma once
// Every limit the picture core enforces, in one place. Dimensions are 64-bit
// wherever they are multiplied; these bounds keep the products far from overflow.

#include <cstdint>

namespace vignettory::limits {

// Thumbnail edge lengths the core accepts (the program uses 24 to 200; the
// probe accepts the whole range so that an edge equal to a picture's side
// shows its decoded pixels unscaled).
inline constexpr int kMinEdge = 1;
inline constexpr int kMaxEdge = 65535;

// Largest side a picture may claim. BMP stores sides as 32-bit signed numbers
// and JPEG as 16-bit ones; both fit. Products of two sides and a pixel size
// stay below 2^66 only in theory: code multiplies them in 64 bits after
// checking each side against this bound.
inline constexpr std::int64_t kMaxPictureSide = 0x7fffffff;

}  // namespace vignettory::limits
