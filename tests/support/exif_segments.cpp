// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/exif_segments.h"

#include <cstddef>
#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vignettory::test {
namespace {

// Builds Exif data and places them in an existing JPEG file. exif_contents() drives a TiffWriter
// through the TIFF header and the directories, then puts the signature in front, because TIFF
// offsets count from the byte order mark and not from "Exif". Directory sizes are worked out
// beforehand, so that IFD0 can point at IFD1 before that is written. Offsets and counts overridden
// in the layout change only what is stated, not where the bytes go.
constexpr std::uint32_t kHeaderBytes = 8;
constexpr std::uint32_t kEntryBytes = 12;

class TiffWriter {
public:
    explicit TiffWriter(ByteOrder order) : big_endian_(order == ByteOrder::Motorola) {}

    void u16(std::uint32_t value) {
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value);
        // One byte at a time: GCC 12 at -O3 misreads an initializer-list
        // insert into a vector that grows as overflowing it.
        bytes_.push_back(big_endian_ ? high : low);
        bytes_.push_back(big_endian_ ? low : high);
    }
    void u32(std::uint32_t value) {
        // The halves are ordered here and the bytes within each by u16(): 8 becomes 08 00 00 00
        // for Intel and 00 00 00 08 for Motorola.
        u16(big_endian_ ? value >> 16 : value & 0xffff);
        u16(big_endian_ ? value & 0xffff : value >> 16);
    }
    // `count` is separate from the number of entries so that a directory can state a wrong one.
    void directory(const std::vector<IfdEntry>& entries, std::uint16_t count, std::uint32_t next) {
        u16(count);
        for (const IfdEntry& entry : entries) {
            u16(entry.tag);
            u16(entry.type);
            u32(entry.count);
            // The order matters for Motorola: 6 must be stored as 00 06 00 00, since as a 32-bit
            // number its first two bytes would read as 0.
            if (entry.type == kShort && entry.count == 1) {
                u16(entry.value);
                u16(0);
            } else {
                u32(entry.value);
            }
        }
        u32(next);
    }

    Bytes& bytes() { return bytes_; }

private:
    bool big_endian_;
    Bytes bytes_;
};

// The count, the entries and the next directory's offset: one entry takes 2 + 12 + 4 = 18 bytes,
// which puts IFD1 at 8 + 18 = 26.
std::uint32_t directory_bytes(const std::vector<IfdEntry>& entries) {
    return 2 + kEntryBytes * static_cast<std::uint32_t>(entries.size()) + 4;
}

}  // namespace

Bytes exif_contents(const ExifLayout& layout) {
    TiffWriter tiff(layout.order);
    tiff.bytes() = layout.order == ByteOrder::Intel ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    tiff.u16(42);
    tiff.u32(layout.ifd0_offset.value_or(kHeaderBytes));
    const std::uint32_t ifd1_offset = kHeaderBytes + directory_bytes(layout.entries);
    // Entries for IFD1 take precedence over next_ifd, which is then ignored.
    const std::uint32_t next = layout.ifd1_entries.empty() ? layout.next_ifd : ifd1_offset;
    tiff.directory(layout.entries,
                   layout.entry_count.value_or(static_cast<std::uint16_t>(layout.entries.size())), next);
    if (!layout.ifd1_entries.empty()) {
        tiff.directory(layout.ifd1_entries, static_cast<std::uint16_t>(layout.ifd1_entries.size()), 0);
    }
    Bytes contents = tiff.bytes();
    const std::uint8_t signature[] = {'E', 'x', 'i', 'f', 0, 0};
    contents.insert(contents.begin(), std::begin(signature), std::end(signature));
    return contents;
}

Bytes orientation_exif(ByteOrder order, std::uint32_t value, std::uint16_t type) {
    ExifLayout layout;
    layout.order = order;
    layout.entries = {IfdEntry{kOrientationTag, type, 1, value}};
    return exif_contents(layout);
}

Bytes with_app1(const Bytes& jpeg, const Bytes& contents) {
    if (jpeg.size() < 2 || jpeg[0] != 0xff || jpeg[1] != 0xd8) throw std::invalid_argument("not a JPEG file");
    // The length field counts its own two bytes but not the marker, so `contents` may hold 65533
    // bytes at most.
    const std::size_t length = contents.size() + 2;
    if (length > 0xffff) throw std::invalid_argument("APP1 contents too long");
    // Laid out in a vector of its final size: GCC 12 at -O3 misreads
    // inserts into a vector that grows as overflowing it.
    Bytes out(jpeg.size() + length + 2);
    auto at = std::copy(jpeg.begin(), jpeg.begin() + 2, out.begin());
    *at++ = 0xff;
    *at++ = 0xe1;
    *at++ = static_cast<std::uint8_t>(length >> 8);
    *at++ = static_cast<std::uint8_t>(length);
    at = std::copy(contents.begin(), contents.end(), at);
    std::copy(jpeg.begin() + 2, jpeg.end(), at);
    return out;
}

}  // namespace vignettory::test
