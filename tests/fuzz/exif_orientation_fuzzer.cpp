// SPDX-License-Identifier: GPL-3.0-or-later
// The Exif orientation reader on arbitrary APP1 segment contents. They lie
// in a heap buffer of exactly their size, so that AddressSanitizer reports a
// read on either side of the segment. The reader promises an orientation from
// 1 to 8 whatever the bytes, and it cannot throw (an exception through its
// noexcept would end the process, a finding too).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "thumbs/picture/jpeg/exif_orientation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> segment(data, data + size);
    const int orientation = static_cast<int>(vignettory::exif_orientation(segment));
    if (orientation < 1 || orientation > 8) std::abort();
    return 0;
}
