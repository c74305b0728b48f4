// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Orientation tag of a JPEG file's Exif segment.

#include <cstdint>
#include <span>

#include "thumbs/picture/pixels/orientation.h"

namespace vignettory {

// Whether an APP1 segment's contents (what follows its length field) are
// Exif data: they begin with "Exif" and two zero bytes.
bool holds_exif(std::span<const std::uint8_t> app1) noexcept;

// IFD0's Orientation tag (0x0112, one SHORT, LONG or SLONG from 1 to 8) in
// an APP1 segment's contents. Anything else gives Orientation::Normal: no Exif data,
// no such tag, a value out of range, a tag of another type or count, a TIFF
// header, directory or entry that lies even in part outside `app1`. Never
// reads outside `app1`, never throws, and reads at most IFD0's entries.
Orientation exif_orientation(std::span<const std::uint8_t> app1) noexcept;

}  // namespace vignettory
