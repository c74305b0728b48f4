// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/exif_orientation.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace vignettory {
namespace {

constexpr std::uint8_t kExifSignature[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t kTiffMagic = 42;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;
constexpr std::uint16_t kLongType = 4;
constexpr std::uint16_t kSignedLongType = 9;
constexpr std::size_t kTiffHeaderBytes = 8;
constexpr std::size_t kEntryBytes = 12;

// The TIFF structure inside the segment, in its own byte order. Every read
// checks its bounds and gives nothing past the end.
class TiffBytes {
public:
    TiffBytes(std::span<const std::uint8_t> bytes, bool big_endian)
        : bytes_(bytes), big_endian_(big_endian) {}

    std::size_t size() const { return bytes_.size(); }

    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at > bytes_.size() || bytes_.size() - at < 2) return std::nullopt;
        const std::uint8_t first = bytes_[at];
        const std::uint8_t second = bytes_[at + 1];
        return static_cast<std::uint16_t>(big_endian_ ? first << 8 | second : second << 8 | first);
    }

    std::optional<std::uint32_t> u32(std::size_t at) const {
        const std::optional<std::uint16_t> first = u16(at);
        const std::optional<std::uint16_t> second = u16(at + 2);
        if (!first || !second) return std::nullopt;
        return big_endian_ ? std::uint32_t{*first} << 16 | *second
                           : std::uint32_t{*second} << 16 | *first;
    }

private:
    std::span<const std::uint8_t> bytes_;
    bool big_endian_;
};

// "II" or "MM", then 42 in that order.
std::optional<TiffBytes> tiff_of(std::span<const std::uint8_t> tiff) {
    if (tiff.size() < kTiffHeaderBytes || tiff[0] != tiff[1]) return std::nullopt;
    if (tiff[0] != 'I' && tiff[0] != 'M') return std::nullopt;
    const TiffBytes bytes(tiff, tiff[0] == 'M');
    if (bytes.u16(2) != kTiffMagic) return std::nullopt;
    return bytes;
}

// The value of one IFD entry when it is the orientation. TIFF has it as one
// SHORT, held in the first two bytes of the entry's value field; some
// writers store one LONG or SLONG instead, in all four bytes, and other
// readers take that as the same number, so it counts here too.
std::optional<std::uint32_t> orientation_value(const TiffBytes& tiff, std::size_t entry) {
    if (tiff.u32(entry + 4) != 1u) return std::nullopt;
    const std::optional<std::uint16_t> type = tiff.u16(entry + 2);
    if (type == kShortType) return tiff.u16(entry + 8);
    if (type == kLongType || type == kSignedLongType) return tiff.u32(entry + 8);
    return std::nullopt;
}

std::optional<Orientation> orientation_entry(const TiffBytes& tiff, std::size_t entry) {
    if (tiff.u16(entry) != kOrientationTag) return std::nullopt;
    const std::optional<std::uint32_t> value = orientation_value(tiff, entry);
    if (!value || *value < 1 || *value > 8) return Orientation::Normal;
    return static_cast<Orientation>(*value);
}

}  // namespace

bool holds_exif(std::span<const std::uint8_t> app1) noexcept {
    return app1.size() >= std::size(kExifSignature) &&
           std::equal(std::begin(kExifSignature), std::end(kExifSignature), app1.begin());
}

Orientation exif_orientation(std::span<const std::uint8_t> app1) noexcept {
    if (!holds_exif(app1)) return Orientation::Normal;
    const std::optional<TiffBytes> tiff = tiff_of(app1.subspan(std::size(kExifSignature)));
    if (!tiff) return Orientation::Normal;
    const std::optional<std::uint32_t> directory = tiff->u32(4);
    if (!directory) return Orientation::Normal;
    const std::optional<std::uint16_t> entries = tiff->u16(*directory);
    // The whole directory must lie in the segment, or none of it counts.
    if (!entries || (tiff->size() - *directory - 2) / kEntryBytes < *entries) return Orientation::Normal;
    for (std::size_t i = 0; i < *entries; ++i) {
        const std::optional<Orientation> found =
            orientation_entry(*tiff, *directory + 2 + i * kEntryBytes);
        if (found) return *found;
    }
    return Orientation::Normal;
}

}  // namespace vignettory
