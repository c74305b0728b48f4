// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How many scans libjpeg will meet in a file, counted before it decodes any.

#include <cstdint>
#include <span>

namespace vignettory {

// The start-of-scan markers on the path libjpeg's marker reader takes through
// `bytes`: from the start-of-image marker, segment by segment as their lengths
// say, across the compressed data that follows each start of scan, up to the
// end-of-image marker or the end of the bytes. Start-of-scan byte pairs inside
// other segments or after the end of the picture are not scans and are not
// counted. Where the path is in doubt, the count errs towards more scans.
std::int64_t count_jpeg_scans(std::span<const std::uint8_t> bytes);

}  // namespace vignettory
