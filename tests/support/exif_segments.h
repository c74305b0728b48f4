// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Exif data as a camera writes them into a JPEG file's APP1 segment, and
// rewritten into the malformed shapes the orientation reader must survive.

#include <cstdint>
#include <optional>
#include <vector>

#include "tests/support/byte_files.h"

namespace vignettory::test {

enum class ByteOrder { Intel, Motorola };  // "II", little-endian; "MM", big-endian

inline constexpr std::uint16_t kOrientationTag = 0x0112;
inline constexpr std::uint16_t kShort = 3;
inline constexpr std::uint16_t kLong = 4;
inline constexpr std::uint16_t kAscii = 2;
inline constexpr std::uint16_t kSignedShort = 8;
inline constexpr std::uint16_t kSignedLong = 9;

// One directory entry. A single SHORT is stored in the first two bytes of the
// value field, as TIFF has it; anything else as a 32-bit number.
struct IfdEntry {
    std::uint16_t tag = kOrientationTag;
    std::uint16_t type = kShort;
    std::uint32_t count = 1;
    std::uint32_t value = 1;
};

struct ExifLayout {
    ByteOrder order = ByteOrder::Intel;
    std::vector<IfdEntry> entries;
    std::optional<std::uint32_t> ifd0_offset;  // from the TIFF header; 8, right after it, when empty
    std::optional<std::uint16_t> entry_count;  // as stored; the number of entries when empty
    std::uint32_t next_ifd = 0;                // the offset after IFD0's entries
    std::vector<IfdEntry> ifd1_entries;        // a second directory, after IFD0, when not empty
};

// The contents of an APP1 segment (what follows its length): "Exif", two
// zero bytes, the TIFF header, IFD0 and, if wanted, IFD1.
Bytes exif_contents(const ExifLayout& layout);

// Exif data whose IFD0 holds just the Orientation tag with `value`, one
// SHORT unless another type is asked for.
Bytes orientation_exif(ByteOrder order, std::uint32_t value, std::uint16_t type = kShort);

// The JPEG file with an APP1 segment holding `contents` right after its
// start of image, before any segment it already has.
Bytes with_app1(const Bytes& jpeg, const Bytes& contents);

}  // namespace vignettory::test
