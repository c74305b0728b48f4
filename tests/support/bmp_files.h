// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// BMP files made at run time, every header field spelled out by the maker.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/byte_files.h"
#include "thumbs/picture/bmp/bmp_layout.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory::test {

// Appends the lowest `size` bytes of `value`, least significant first.
void put_le(Bytes& out, std::uint32_t value, int size);

// A BMP file field by field. The defaults make a Windows file of 24 bits a
// pixel with no compression; the file size and the pixels' offset stay 0
// unless a maker sets them. A header shorter than the Windows one (OS/2 2.x)
// holds only the fields that fit in it.
struct Bmp {
    std::string signature = "BM";
    std::uint32_t file_size = 0;
    std::uint32_t data_offset = 0;
    std::uint32_t header_size = bmp::kInfoHeaderSize;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 1;
    std::uint16_t bits_per_pixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t image_size = 0;
    std::uint32_t colours_used = 0;
    std::vector<std::uint32_t> masks;  // inside a header of 52 bytes or more, else after it
    std::vector<Rgb> table;            // 3-byte entries after a 12-byte header, else 4
    Bytes gap;                         // unused bytes between the table and the pixels
    Bytes pixels;

    Bytes bytes() const;
    // Where bytes() puts the pixels: the offset a careful writer states.
    std::uint32_t pixel_offset() const;
};

// An uncompressed 24-bit bottom-up BMP filled with one colour.
Bytes solid_bmp(int width, int height, Rgb colour, int planes = 1);

// A BMP of 100 bytes that claims 2,000,000,000 x 2,000,000,000 pixels.
Bytes huge_claim_bmp();

}  // namespace vignettory::test
