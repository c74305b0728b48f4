// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/jpeg_scan_count.h"

#include <cstddef>

namespace vignettory {
namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kFirstSegmentMarker = 0xC0;
constexpr std::uint8_t kFirstRestart = 0xD0;
constexpr std::uint8_t kLastRestart = 0xD7;
constexpr std::uint8_t kStartOfImage = 0xD8;

// Codes after 0xFF that libjpeg reads past without a segment length: a
// stuffed zero in compressed data, restart markers, and codes below the
// first segment marker, which it either skips while it looks for a restart
// or refuses outright. Reading on over them can only find more scans.
// A second start of image is refused too.
bool is_passed_over(std::uint8_t code) {
    return code < kFirstSegmentMarker || (code >= kFirstRestart && code <= kLastRestart) ||
           code == kStartOfImage;
}

// The position of the next marker code at or after `from`, the way libjpeg
// looks for one: anything up to a 0xFF is skipped (compressed data, or
// garbage it warns about), fill bytes of 0xFF are skipped, and codes it reads
// past are skipped with the search going on. bytes.size() when none is left.
std::size_t next_marker_code(std::span<const std::uint8_t> bytes, std::size_t from) {
    std::size_t at = from;
    while (at < bytes.size()) {
        if (bytes[at] != kMarkerPrefix) {
            ++at;
            continue;
        }
        while (at < bytes.size() && bytes[at] == kMarkerPrefix) ++at;
        if (at < bytes.size() && !is_passed_over(bytes[at])) return at;
    }
    return bytes.size();
}

}  // namespace

std::int64_t count_jpeg_scans(std::span<const std::uint8_t> bytes) {
    std::int64_t scans = 0;
    // libjpeg has read the header, so the bytes begin with the start of image.
    std::size_t at = next_marker_code(bytes, 2);
    while (at + 2 < bytes.size() && bytes[at] != kEndOfImage) {
        if (bytes[at] == kStartOfScan) ++scans;
        // A length below 2 makes libjpeg skip only the length itself.
        const std::size_t length = std::size_t{bytes[at + 1]} << 8 | bytes[at + 2];
        at = next_marker_code(bytes, at + 1 + (length < 2 ? 2 : length));
    }
    if (at < bytes.size() && bytes[at] == kStartOfScan) ++scans;
    return scans;
}

}  // namespace vignettory
