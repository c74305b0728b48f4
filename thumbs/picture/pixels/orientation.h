// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a stored picture is turned to be seen the right way up: the values of
// the Exif Orientation tag, by what each asks of a viewer.

#include <cstdint>

namespace vignettory {

enum class Orientation : std::uint8_t {
    Normal = 1,
    MirrorLeftRight = 2,
    Turn180 = 3,
    MirrorTopBottom = 4,
    Transpose = 5,          // mirrored along the diagonal from the top left
    TurnClockwise = 6,      // a quarter turn clockwise
    Transverse = 7,         // mirrored along the diagonal from the top right
    TurnAnticlockwise = 8,  // a quarter turn anticlockwise
};

// Whether the turned picture's width is the stored height, and its height
// the stored width.
constexpr bool swaps_sides(Orientation orientation) {
    return static_cast<int>(orientation) >= static_cast<int>(Orientation::Transpose);
}

// Whether the turned picture's columns (rows, when the sides swap) run
// through the stored columns from right to left.
constexpr bool reverses_stored_columns(Orientation orientation) {
    switch (orientation) {
    case Orientation::MirrorLeftRight:
    case Orientation::Turn180:
    case Orientation::Transverse:
    case Orientation::TurnAnticlockwise: return true;
    default: return false;
    }
}

// Whether the turned picture's rows (columns, when the sides swap) run
// through the stored rows from the bottom up.
constexpr bool reverses_stored_rows(Orientation orientation) {
    switch (orientation) {
    case Orientation::Turn180:
    case Orientation::MirrorTopBottom:
    case Orientation::TurnClockwise:
    case Orientation::Transverse: return true;
    default: return false;
    }
}

}  // namespace vignettory
