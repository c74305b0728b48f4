/*
 * Builds small BMP and JPEG files in memory and cuts header segments out of a JPEG. The BMP is
 * written field by field with put_le and then row by row; the JPEG goes through libjpeg, which is
 * fed one row at a time from a function that gives each pixel's colour. The functions are inline
 * and share no state, so several test sources can include them.
 */
#pragma once
// Picture files made at test time.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "thumbs/picture/bmp_layout.h"
#include "thumbs/picture/picture.h"

namespace vignettory::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes text_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Shifting out the bytes makes the order independent of the machine: 54 in 4 bytes is 36 00 00 00
// in hexadecimal.
inline void put_le(Bytes& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// An uncompressed 24-bit bottom-up BMP filled with one colour.
inline Bytes solid_bmp(int width, int height, Rgb colour, int planes = 1) {
    // BMP rows are padded to whole groups of 4 bytes. A width of 3 needs 72 bits: (72 + 31) / 32
    // is 3, times 4 gives 12 bytes, 9 of pixels and 3 of padding.
    const std::uint32_t row_bytes = (static_cast<std::uint32_t>(width) * 24 + 31) / 32 * 4;
    const std::uint32_t data_size = row_bytes * static_cast<std::uint32_t>(height);
    constexpr auto kHeadersSize = static_cast<std::uint32_t>(bmp::kFileHeaderSize + bmp::kInfoHeaderSize);
    Bytes out{'B', 'M'};
    put_le(out, kHeadersSize + data_size, 4);
    put_le(out, 0, 4);
    // The pixels follow the headers directly, as 24-bit files need no colour table.
    put_le(out, kHeadersSize, 4);
    put_le(out, static_cast<std::uint32_t>(bmp::kInfoHeaderSize), 4);
    put_le(out, static_cast<std::uint32_t>(width), 4);
    // A positive height means bottom-up rows; with a single colour the loop's order makes no
    // difference.
    put_le(out, static_cast<std::uint32_t>(height), 4);
    put_le(out, static_cast<std::uint32_t>(planes), 2);
    put_le(out, 24, 2);
    // The last 24 bytes of the info header. The first of these fields is the compression, where 0
    // means none.
    for (int field = 0; field < 6; ++field) put_le(out, 0, 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // BMP stores a pixel as blue, green, red.
            out.insert(out.end(), {colour.b, colour.g, colour.r});
        }
        out.resize(out.size() + row_bytes - static_cast<std::uint32_t>(width) * 3, 0);
    }
    return out;
}

// A baseline JPEG through libjpeg's encoder. Its default error handler ends
// the process, which is fine for inputs the tests control.
inline Bytes encode_jpeg(int width, int height, const std::function<Rgb(int x, int y)>& colour_at) {
    jpeg_compress_struct encoder{};
    jpeg_error_mgr errors{};
    encoder.err = jpeg_std_error(&errors);
    jpeg_create_compress(&encoder);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one, which has to be released with free below.
    jpeg_mem_dest(&encoder, &buffer, &size);
    encoder.image_width = static_cast<JDIMENSION>(width);
    encoder.image_height = static_cast<JDIMENSION>(height);
    encoder.input_components = 3;
    encoder.in_color_space = JCS_RGB;
    // Depends on in_color_space and resets the quality, so it stands between the two.
    jpeg_set_defaults(&encoder);
    jpeg_set_quality(&encoder, 90, TRUE);
    jpeg_start_compress(&encoder, TRUE);
    Bytes row(static_cast<std::size_t>(width) * 3);
    while (encoder.next_scanline < encoder.image_height) {
        const int y = static_cast<int>(encoder.next_scanline);
        for (int x = 0; x < width; ++x) {
            const Rgb c = colour_at(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&encoder, rows, 1);
    }
    jpeg_finish_compress(&encoder);
    // The copy waits for jpeg_finish_compress, which writes the last bytes and sets the final
    // size.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&encoder);
    return bytes;
}

inline Bytes solid_jpeg(int width, int height, Rgb colour) {
    return encode_jpeg(width, height, [colour](int, int) { return colour; });
}

// The JPEG file without its header segments of type `marker` (0xDB for the
// quantisation tables, ...), up to the first start of scan.
inline Bytes without_jpeg_segments(Bytes jpeg, std::uint8_t marker) {
    std::size_t at = 2;
    while (at + 3 < jpeg.size() && jpeg[at] == 0xff && jpeg[at + 1] != 0xda) {
        // Big-endian, counting its own two bytes but not the marker's, hence the 2 added below.
        const std::size_t length = std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3];
        if (jpeg[at + 1] == marker) {
            jpeg.erase(jpeg.begin() + static_cast<std::ptrdiff_t>(at),
                       jpeg.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
        } else {
            // After an erase the next segment has moved down to `at`, so only a kept one is
            // stepped over.
            at += 2 + length;
        }
    }
    return jpeg;
}

inline constexpr Rgb kRed{255, 0, 0};

}  // namespace vignettory::test
