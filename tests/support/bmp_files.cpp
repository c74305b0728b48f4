// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/bmp_files.h"

#include <algorithm>
#include <cstddef>

namespace vignettory::test {
namespace {

// Turns a field-by-field description of a BMP into the bytes of a file. Bmp::bytes() appends to
// one growing vector strictly in file order, handing the second header to one of two helpers
// according to its stated size. Sizes and offsets are written as the Bmp states them, not
// computed, so a caller can make them disagree with the real layout. solid_bmp() and
// huge_claim_bmp() fill in a Bmp and return its bytes.
constexpr auto kHeadersSize = static_cast<std::uint32_t>(bmp::kFileHeaderSize + bmp::kInfoHeaderSize);

// header_end counts from the start of the file, so `out` must already hold the file header and the
// size field, and nothing else.
void put_info_header(const Bmp& file, Bytes& out) {
    put_le(out, static_cast<std::uint32_t>(file.width), 4);
    put_le(out, static_cast<std::uint32_t>(file.height), 4);
    put_le(out, file.planes, 2);
    put_le(out, file.bits_per_pixel, 2);
    put_le(out, file.compression, 4);
    put_le(out, file.image_size, 4);
    put_le(out, 2835, 4);  // resolution, unused
    put_le(out, 2835, 4);
    put_le(out, file.colours_used, 4);
    put_le(out, 0, 4);  // colours important, unused
    // In 32 bits, as the field is: a size near 2^32 wraps to below the fields
    // written and so pads nothing, and the file stays small.
    const std::uint32_t header_end = static_cast<std::uint32_t>(bmp::kFileHeaderSize) + file.header_size;
    if (file.header_size >= bmp::kHeaderSizeWithMasks) {
        for (const std::uint32_t mask : file.masks) put_le(out, mask, 4);
    }
    // A short header is made by writing the fields in full and cutting off the surplus.
    if (file.header_size < bmp::kInfoHeaderSize) {
        out.resize(std::max<std::uint32_t>(header_end, bmp::kFileHeaderSize + 4));  // the size field stays
    } else {
        // The maximum keeps this from cutting fields already written; a longer header is padded
        // with zeros up to its stated end.
        out.resize(std::max<std::size_t>(out.size(), header_end), 0);
    }
    if (file.header_size < bmp::kHeaderSizeWithMasks) {
        for (const std::uint32_t mask : file.masks) put_le(out, mask, 4);
    }
}

void put_core_header(const Bmp& file, Bytes& out) {
    put_le(out, static_cast<std::uint16_t>(file.width), 2);
    put_le(out, static_cast<std::uint16_t>(file.height), 2);
    put_le(out, file.planes, 2);
    put_le(out, file.bits_per_pixel, 2);
}

}  // namespace

// `size` may be 4 at most, as a shift by 32 bits is undefined here. 2835 is 0x0B13, so four bytes
// come out as 13 0B 00 00.
void put_le(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

Bytes Bmp::bytes() const {
    Bytes out(signature.begin(), signature.end());
    put_le(out, file_size, 4);
    put_le(out, 0, 4);  // reserved
    put_le(out, data_offset, 4);
    put_le(out, header_size, 4);
    if (header_size == bmp::kCoreHeaderSize) {
        put_core_header(*this, out);
    } else {
        put_info_header(*this, out);
    }
    for (const Rgb& entry : table) {
        out.insert(out.end(), {entry.b, entry.g, entry.r});
        if (header_size != bmp::kCoreHeaderSize) out.push_back(0);
    }
    out.insert(out.end(), gap.begin(), gap.end());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

std::uint32_t Bmp::pixel_offset() const {
    // The pixels come last, so their offset is the whole length less theirs. Set the masks, table
    // and gap first; data_offset may follow, since its value changes no length.
    return static_cast<std::uint32_t>(bytes().size() - pixels.size());
}

Bytes solid_bmp(int width, int height, Rgb colour, int planes) {
    // Rows are padded to a multiple of 4 bytes: at width 3, (72 + 31) / 32 * 4 gives 12 bytes for
    // 9 of colour.
    const std::size_t row_bytes = (static_cast<std::size_t>(width) * 24 + 31) / 32 * 4;
    Bmp bmp;
    bmp.width = width;
    bmp.height = height;
    bmp.planes = static_cast<std::uint16_t>(planes);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) bmp.pixels.insert(bmp.pixels.end(), {colour.b, colour.g, colour.r});
        bmp.pixels.resize(row_bytes * static_cast<std::size_t>(y + 1), 0);
    }
    bmp.data_offset = kHeadersSize;
    bmp.file_size = kHeadersSize + static_cast<std::uint32_t>(bmp.pixels.size());
    return bmp.bytes();
}

Bytes huge_claim_bmp() {
    constexpr std::uint32_t kFileSize = 100;
    Bmp bmp;
    bmp.width = 2000000000;
    bmp.height = 2000000000;
    bmp.file_size = kFileSize;
    bmp.data_offset = kHeadersSize;
    bmp.pixels = Bytes(kFileSize - kHeadersSize, 0x80);
    return bmp.bytes();
}

}  // namespace vignettory::test
