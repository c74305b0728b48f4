// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_layout.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {
namespace {

using bmp::kColoursUsedEnd;
using bmp::kCoreHeaderSize;
using bmp::kFileHeaderSize;
using bmp::kHeaderSizeWithMasks;
using bmp::kInfoHeaderSize;
using bmp::kMasksSize;
using bmp::kShortestOs2HeaderSize;

// Little-endian numbers out of bytes already read. The offsets are the
// format's own constants; a wrong one is a bug, not a bad file.
class Fields {
public:
    explicit Fields(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::uint16_t u16(std::size_t at) const {
        check(at, 2);
        return static_cast<std::uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const {
        check(at, 4);
        return static_cast<std::uint32_t>(bytes_[at]) | static_cast<std::uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<std::uint32_t>(bytes_[at + 2]) << 16 |
               static_cast<std::uint32_t>(bytes_[at + 3]) << 24;
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }

private:
    void check(std::size_t at, std::size_t size) const {
        if (at + size > bytes_.size()) throw std::out_of_range("BMP field outside its header");
    }
    std::span<const std::uint8_t> bytes_;
};

void read_exact(const PictureFile& file, std::int64_t offset, std::span<std::uint8_t> out,
                const char* part) {
    if (file.read_at(offset, out) < out.size()) {
        throw LoadError(std::string("BMP file ends inside its ") + part);
    }
}

// a * b, or the largest 64-bit number where the product would not fit: the
// result is only ever compared with what is left in the file.
std::int64_t saturated_product(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return INT64_MAX;
    return product;
}

// The information header as the file states it, before any checking.
struct InfoHeader {
    std::int64_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top-down
    int planes = 0;
    int bits_per_pixel = 0;
    std::uint32_t compression = 0;
    std::int64_t image_size = 0;    // 0: not given
    std::int64_t colours_used = 0;  // 0: the default for the bit depth
    bool states_colours_used = false;  // the header is long enough to hold the field
    bool masks_inside = false;
    BmpMasks masks;
    int table_entry_size = 4;
};

// Returns the offset of the pixel data that the file header states. The file
// size and the reserved words are not used.
std::int64_t read_file_header(const PictureFile& file) {
    std::array<std::uint8_t, kFileHeaderSize> bytes{};
    const std::size_t got = file.read_at(0, bytes);
    if (got < 2 || bytes[0] != 'B' || bytes[1] != 'M') throw LoadError("not a BMP file (signature)");
    if (got < bytes.size()) throw LoadError("BMP file ends inside its file header");
    return Fields(bytes).u32(10);
}

InfoHeader parse_core_header(Fields fields) {
    InfoHeader info;
    info.size = kCoreHeaderSize;
    info.width = fields.u16(4);
    info.height = fields.u16(6);
    info.planes = fields.u16(8);
    info.bits_per_pixel = fields.u16(10);
    info.table_entry_size = 3;
    return info;
}

InfoHeader parse_info_header(Fields fields, std::int64_t size) {
    InfoHeader info;
    info.size = size;
    info.width = fields.i32(4);
    info.height = fields.i32(8);
    info.planes = fields.u16(12);
    info.bits_per_pixel = fields.u16(14);
    info.compression = fields.u32(16);
    info.image_size = fields.u32(20);
    info.colours_used = fields.u32(32);
    info.states_colours_used = size >= kColoursUsedEnd;
    if (size >= kHeaderSizeWithMasks) {
        info.masks_inside = true;
        info.masks = {fields.u32(40), fields.u32(44), fields.u32(48)};
    }
    return info;
}

// OS/2 2.x lets a writer cut its 64-byte header after any of the fields up
// to the colours-used one; longer headers are read as Windows ones.
bool known_header_size(std::int64_t size) {
    if (size == kCoreHeaderSize || size >= kInfoHeaderSize) return true;
    return size >= kShortestOs2HeaderSize && size % 4 == 0;
}

InfoHeader read_info_header(const PictureFile& file) {
    std::array<std::uint8_t, kHeaderSizeWithMasks> bytes{};
    read_exact(file, kFileHeaderSize, std::span(bytes).first(4), "information header");
    const std::int64_t size = Fields(bytes).u32(0);
    if (!known_header_size(size)) {
        throw LoadError("BMP information header of unknown size " + std::to_string(size));
    }
    if (size > file.size() - kFileHeaderSize) throw LoadError("BMP file ends inside its information header");
    const auto read_size = static_cast<std::size_t>(std::min(size, kHeaderSizeWithMasks));
    read_exact(file, kFileHeaderSize, std::span(bytes).first(read_size), "information header");
    // The fields a short header leaves out read as the zeros they were.
    const Fields fields{std::span(bytes).first(std::max(read_size, static_cast<std::size_t>(kInfoHeaderSize)))};
    return size == kCoreHeaderSize ? parse_core_header(fields) : parse_info_header(fields, size);
}

bool known_layout(int bits_per_pixel, std::uint32_t compression) {
    switch (static_cast<BmpCompression>(compression)) {
        case BmpCompression::None:
            return bits_per_pixel == 1 || bits_per_pixel == 4 || bits_per_pixel == 8 ||
                   bits_per_pixel == 16 || bits_per_pixel == 24 || bits_per_pixel == 32;
        case BmpCompression::Rle8: return bits_per_pixel == 8;
        case BmpCompression::Rle4: return bits_per_pixel == 4;
        case BmpCompression::BitFields: return bits_per_pixel == 16 || bits_per_pixel == 32;
    }
    return false;
}

void check_info_header(const InfoHeader& info) {
    if (info.planes != 1) throw LoadError("BMP planes not 1");
    // In OS/2 2.x, compression 3 is a fax code, not bit fields.
    if (info.size > kCoreHeaderSize && info.size < kInfoHeaderSize &&
        info.compression == static_cast<std::uint32_t>(BmpCompression::BitFields)) {
        throw LoadError("OS/2 BMP with Huffman compression");
    }
    if (!known_layout(info.bits_per_pixel, info.compression)) {
        throw LoadError("unsupported BMP layout: " + std::to_string(info.bits_per_pixel) +
                        " bits per pixel, compression " + std::to_string(info.compression));
    }
    if (info.width < 0) throw LoadError("BMP width below 0");
    // -2^31 has no positive counterpart among the sides a picture may have.
    if (info.width > limits::kMaxPictureSide || -info.height > limits::kMaxPictureSide) {
        throw LoadError("BMP side too large");
    }
    const auto compression = static_cast<BmpCompression>(info.compression);
    const bool run_length = compression == BmpCompression::Rle8 || compression == BmpCompression::Rle4;
    if (run_length && info.height < 0) throw LoadError("run-length encoded BMP stored top-down");
}

BmpMasks default_masks(int bits_per_pixel) {
    if (bits_per_pixel == 16) return {0x7C00, 0x03E0, 0x001F};  // 5-5-5, top bit unused
    return {0x00FF0000, 0x0000FF00, 0x000000FF};                // blue, green, red, unused byte
}

// Reads the masks where the file keeps them; returns the offset after them.
std::int64_t read_masks(const PictureFile& file, const InfoHeader& info, std::int64_t offset,
                        BmpLayout& layout) {
    if (info.bits_per_pixel != 16 && info.bits_per_pixel != 32) return offset;
    if (info.compression != static_cast<std::uint32_t>(BmpCompression::BitFields)) {
        layout.masks = default_masks(info.bits_per_pixel);
        return offset;
    }
    if (info.masks_inside) {
        layout.masks = info.masks;
        return offset;
    }
    std::array<std::uint8_t, kMasksSize> bytes{};
    read_exact(file, offset, bytes, "bit masks");
    const Fields fields(bytes);
    layout.masks = {fields.u32(0), fields.u32(4), fields.u32(8)};
    return offset + kMasksSize;
}

// The file header's offset of the pixels, where it lies inside the file and
// not before `earliest`.
bool offset_usable(const PictureFile& file, std::int64_t data_offset, std::int64_t earliest) {
    return data_offset >= earliest && data_offset < file.size();
}

// The pixel data: the image-size field or, when it is 0, the size of the
// stored rows; never past the end of the file. Run-length data may be longer
// than the rows they encode, so without an image size they run to the end.
std::int64_t stated_pixel_bytes(const InfoHeader& info, const BmpLayout& layout) {
    if (info.image_size != 0) return info.image_size;
    if (layout.run_length_encoded()) return INT64_MAX;
    return saturated_product(layout.row_length, layout.height);
}

// A header without a colours-used field implies a full table, but OS/2
// writers also store shorter ones and say where the pixels start. Only a
// full table that leaves no room for the pixels is taken as such a short one,
// reaching up to there and keeping at least one entry: writers that left the
// offset at the table's start or inside it stored the full table all the
// same. Run-length codes without an image size state no length of their own.
std::int64_t table_entries(const PictureFile& file, const InfoHeader& info, const BmpLayout& layout,
                           std::int64_t table_begin, std::int64_t data_offset) {
    if (info.colours_used != 0) return info.colours_used;
    const std::int64_t implied = info.bits_per_pixel <= 8 ? std::int64_t{1} << info.bits_per_pixel : 0;
    if (info.states_colours_used || !offset_usable(file, data_offset, table_begin)) return implied;
    const bool codes_unstated = layout.run_length_encoded() && info.image_size == 0;
    const std::int64_t pixel_bytes = codes_unstated ? 0 : stated_pixel_bytes(info, layout);
    if (pixel_bytes <= file.size() - table_begin - implied * info.table_entry_size) return implied;
    const std::int64_t up_to_pixels = (data_offset - table_begin) / info.table_entry_size;
    return up_to_pixels > 0 ? std::min(implied, up_to_pixels) : implied;
}

// Reads the colour table; returns the offset after it. A table in a file of
// more than 8 bits per pixel is skipped all the same: it decides where the
// pixels start.
std::int64_t read_colour_table(const PictureFile& file, const InfoHeader& info, std::int64_t offset,
                               std::int64_t data_offset, BmpLayout& layout) {
    const std::int64_t entries = table_entries(file, info, layout, offset, data_offset);
    const std::int64_t table_size = entries * info.table_entry_size;  // below 2^35
    if (table_size > file.size() - offset) throw LoadError("BMP file ends inside its colour table");
    const auto kept = static_cast<int>(std::min<std::int64_t>(entries, limits::kBmpMaxTableEntries));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kept * info.table_entry_size));
    read_exact(file, offset, bytes, "colour table");
    for (int i = 0; i < kept; ++i) {
        const std::uint8_t* entry = bytes.data() + i * info.table_entry_size;
        layout.palette.define(i, Rgb{entry[2], entry[1], entry[0]});
    }
    layout.table_begin = offset;
    layout.table_end = offset + static_cast<std::int64_t>(bytes.size());
    return offset + table_size;
}

// The pixels start where the file header says when that is past everything
// before them and inside the file, so that writers that leave a gap are read
// right; otherwise directly after the headers, as files with a wrong or
// missing offset have always been read.
void locate_pixels(const PictureFile& file, const InfoHeader& info, std::int64_t data_offset,
                   std::int64_t headers_end, BmpLayout& layout) {
    const std::int64_t begin = offset_usable(file, data_offset, headers_end) ? data_offset : headers_end;
    const std::int64_t stated = stated_pixel_bytes(info, layout);
    layout.pixels_begin = begin;
    layout.pixels_end = begin + std::min(stated, file.size() - begin);
}

}  // namespace

BmpLayout read_bmp_layout(const PictureFile& file) {
    const std::int64_t data_offset = read_file_header(file);
    const InfoHeader info = read_info_header(file);
    check_info_header(info);

    BmpLayout layout;
    layout.width = info.width;
    layout.height = info.height < 0 ? -info.height : info.height;
    layout.top_down = info.height < 0;
    layout.bits_per_pixel = info.bits_per_pixel;
    layout.compression = static_cast<BmpCompression>(info.compression);
    layout.row_length = (layout.width * layout.bits_per_pixel + 31) / 32 * 4;

    const std::int64_t header_end = kFileHeaderSize + info.size;
    std::int64_t offset = read_masks(file, info, header_end, layout);
    // Only the fields in use are read of a longer header.
    layout.headers_end = kFileHeaderSize + std::min(info.size, kHeaderSizeWithMasks) + (offset - header_end);
    offset = read_colour_table(file, info, offset, data_offset, layout);
    locate_pixels(file, info, data_offset, offset, layout);
    return layout;
}

}  // namespace vignettory
