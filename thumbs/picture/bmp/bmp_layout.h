// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The headers of a BMP file, read and checked stage by stage (file header,
// information header, bit masks, colour table) into the description that the
// pixel readers work from. The pixels themselves are read later, where they lie.

#include <array>
#include <cstddef>
#include <cstdint>

#include "thumbs/picture/limits.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

class PictureFile;

// The sizes of the format's fixed parts, in bytes.
namespace bmp {
inline constexpr std::int64_t kFileHeaderSize = 14;
inline constexpr std::int64_t kCoreHeaderSize = 12;       // OS/2 1.x: 16-bit sides, 3-byte table entries
inline constexpr std::int64_t kShortestOs2HeaderSize = 16;  // OS/2 2.x, cut after the bits per pixel
inline constexpr std::int64_t kColoursUsedEnd = 36;       // a header this long holds the colours-used field
inline constexpr std::int64_t kInfoHeaderSize = 40;       // Windows: 32-bit signed sides, 4-byte entries
inline constexpr std::int64_t kHeaderSizeWithMasks = 52;  // later versions keep the masks at byte 40
inline constexpr std::int64_t kMasksSize = 12;
}  // namespace bmp

enum class BmpCompression : std::uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

// Where red, green and blue lie in a 16- or 32-bit pixel.
struct BmpMasks {
    std::uint32_t red = 0;
    std::uint32_t green = 0;
    std::uint32_t blue = 0;
};

// The colour table as the pixels see it: every 8-bit index is valid, and an
// index beyond the entries the file defines is black.
class BmpPalette {
public:
    void define(int index, Rgb colour) { entries_[static_cast<std::size_t>(index)] = colour; }
    Rgb operator[](std::uint8_t index) const { return entries_[index]; }

private:
    std::array<Rgb, limits::kBmpMaxTableEntries> entries_{};
};

struct BmpLayout {
    std::int64_t width = 0;   // 0 or more
    std::int64_t height = 0;  // 0 or more, whichever way the rows are stored
    bool top_down = false;
    int bits_per_pixel = 0;
    BmpCompression compression = BmpCompression::None;
    BmpMasks masks;           // 16 and 32 bits per pixel, compressed with bit fields or not
    BmpPalette palette;       // 1, 4 and 8 bits per pixel
    std::int64_t row_length = 0;    // bytes of one stored row, padded to 4
    std::int64_t pixels_begin = 0;  // the pixel data, as file offsets [begin, end)
    std::int64_t pixels_end = 0;
    // What reading the headers read: [0, headers_end) and the colour table's
    // kept entries, [table_begin, table_end).
    std::int64_t headers_end = 0;
    std::int64_t table_begin = 0;
    std::int64_t table_end = 0;

    bool has_table_colours() const { return bits_per_pixel <= 8; }
    bool run_length_encoded() const {
        return compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
    }
    // The colour of a pixel the file holds no data for: what a zero would give.
    Rgb missing_colour() const { return has_table_colours() ? palette[0] : kBlack; }
};

// Reads and checks the headers of a non-empty file. Throws LoadError when the
// file is no BMP file, ends inside its headers or colour table, or uses a
// layout this reader does not know.
BmpLayout read_bmp_layout(const PictureFile& file);

}  // namespace vignettory
