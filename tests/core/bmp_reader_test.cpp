// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_reader.h"

#include <gtest/gtest.h>

#include "tests/support/bmp_files.h"
#include "tests/support/param_name.h"
#include "tests/support/picture_printing.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_plan.h"
#include "thumbs/picture/pixels/sampler.h"

namespace vignettory {
namespace {

using bmp::kCoreHeaderSize;
using bmp::kFileHeaderSize;
using bmp::kInfoHeaderSize;
using test::Bmp;
using test::Bytes;
using test::put_le;

// Later versions of the information header, which the reader takes as the
// Windows one with the masks inside.
constexpr std::uint32_t kV4HeaderSize = 108;
constexpr std::uint32_t kV5HeaderSize = 124;

// Stored rows, each padded with zeros to a multiple of 4 bytes.
Bytes rows(std::initializer_list<Bytes> stored_rows) {
    Bytes out;
    for (const Bytes& row : stored_rows) {
        out.insert(out.end(), row.begin(), row.end());
        // Rounding the length of the whole buffer pads just the row added last, because the rows
        // before it already end on a multiple of 4. Two rows of 9 bytes grow the buffer to 12,
        // then from 21 to 24.
        out.resize((out.size() + 3) / 4 * 4, 0);
    }
    return out;
}

// Pixel values of 16 bits with the low byte first, as a BMP stores them: 0x7C00 becomes 00 7C.
// Nothing is padded here, so the result still goes through rows().
Bytes le16(std::initializer_list<std::uint16_t> values) {
    Bytes out;
    for (const auto v : values) put_le(out, v, 2);
    return out;
}

Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes out;
    for (const auto v : values) put_le(out, v, 4);
    return out;
}

// ---------------------------------------------------------------------------
// Colours, written as one letter each in the expected pictures.

constexpr Rgb kEntry0{10, 20, 30};  // a table's entry 0: what missing pixels show
// No two letters may share a colour, or describe() could not turn a pixel back into its letter.
// The levels in between are rounded: 16 of 31 is 131.6 and gives 132, 32 of 63 is 129.5 and gives
// 130, 512 of 1023 is 127.6 and gives 128, and 14 of 15 is exactly 238. The map must stay above
// kTable, which reads it while the objects of this file are initialised in order.
const std::map<char, Rgb> kLegend = {
    {'k', kBlack},          {'w', kWhite},          {'r', {255, 0, 0}},
    {'g', {0, 255, 0}},     {'b', {0, 0, 255}},     {'y', {255, 255, 0}},
    {'c', {0, 255, 255}},   {'o', kEntry0},         {'h', {132, 132, 132}},  // 5-bit 16
    {'q', {132, 130, 132}},  // 5-6-5 at half
    {'t', {128, 128, 128}},  // 10-bit 512
    {'f', {238, 238, 0}},    // 4-bit 14
};

// Index i of the usual table has colour "orgbwkyc"[i].
const std::vector<Rgb> kTable = {kEntry0, kLegend.at('r'), kLegend.at('g'), kLegend.at('b'),
                                 kWhite,  kBlack,          kLegend.at('y'), kLegend.at('c')};

// Entries past the eighth get a colour that is not in kLegend, so a wrong index of 8 or more shows
// as '?' in describe(). A count below eight cuts the usual table: table_of(2) keeps entry 0 and
// red.
std::vector<Rgb> table_of(std::size_t entries) {
    std::vector<Rgb> table = kTable;
    table.resize(entries, Rgb{1, 2, 3});
    return table;
}

// The first line sets the width, so the other lines must be just as long. A letter that kLegend
// lacks makes at() throw instead of drawing a wrong pixel.
Picture picture_of(const std::vector<std::string>& lines) {
    Picture picture(static_cast<int>(lines.empty() ? 0 : lines[0].size()), static_cast<int>(lines.size()));
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) picture.set_pixel(x, y, kLegend.at(lines[y][x]));
    }
    return picture;
}

// The reverse of picture_of(), with a line break after each row, so that a failed comparison
// prints rows of letters instead of colour numbers. A colour outside kLegend becomes '?'.
std::string describe(const Picture& picture) {
    std::string text;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb p = picture.pixel(x, y);
            char letter = '?';
            for (const auto& [name, colour] : kLegend) {
                if (colour == p) letter = name;
            }
            text += letter;
        }
        text += '\n';
    }
    return text;
}

// ---------------------------------------------------------------------------

ScaledPicture read_bytes(const Bytes& bytes, int edge) {
    // A named object, so that the folder lives until the reader has returned its result.
    const test::ScratchFolder folder;
    return read_bmp_scaled(folder.write("picture.bmp", bytes), edge);
}

// ---------------------------------------------------------------------------
// Every layout against its expected pixels.

struct LayoutCase {
    const char* name;
    Bmp bmp;
    std::vector<std::string> expected;  // top row first
};

class BmpLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(BmpLayouts, GiveTheirPixels) {
    const LayoutCase& c = GetParam();
    const Picture expected = picture_of(c.expected);
    // The edge is the longer side of the expected picture, so the fit equals the source size and
    // each pixel arrives unscaled: the 9 x 2 picture is read with edge 9.
    const ScaledPicture result =
        read_bytes(c.bmp.bytes(), std::max(expected.width(), expected.height()));
    EXPECT_EQ(result.source_width, expected.width());
    EXPECT_EQ(result.source_height, expected.height());
    // Compared as letters before the pictures themselves, for a readable failure. An expected
    // picture is made of legend colours, so a '?' in the result cannot match.
    EXPECT_EQ(describe(result.picture), describe(expected));
    EXPECT_EQ(result.picture, expected);
}

// Takes the file by value and returns it changed, as the helpers below do, so that cases can nest
// them. The pixels are stored as given: the caller orders and pads the rows.
Bmp with(Bmp bmp, int width, int height, int bits, Bytes pixels) {
    bmp.width = width;
    bmp.height = height;
    bmp.bits_per_pixel = static_cast<std::uint16_t>(bits);
    bmp.pixels = std::move(pixels);
    // A table set beforehand is kept, which one_bit() relies on. Otherwise the table is as long as
    // the depth allows: 4 bits give 16 entries, the eight of kTable and eight fillers. Depths
    // above 8 get none.
    if (bits <= 8 && bmp.table.empty()) bmp.table = table_of(std::size_t{1} << bits);
    return bmp;
}

Bmp bmp(int width, int height, int bits, Bytes pixels) { return with(Bmp{}, width, height, bits, std::move(pixels)); }

// Compression 3 stands for bit fields, with the masks in the order red, green, blue. With a header
// of kInfoHeaderSize they follow the header; in the longer V4 and V5 headers they lie inside it.
Bmp bit_fields(Bmp b, std::uint32_t header_size, std::vector<std::uint32_t> masks) {
    b.header_size = header_size;
    b.compression = 3;
    b.masks = std::move(masks);
    return b;
}

// This header has no colours-used field, and its table entries take 3 bytes instead of 4, which
// the offsets and cut lengths in the cases below count with.
Bmp os2(Bmp b) {
    b.header_size = kCoreHeaderSize;
    return b;
}

// Replaces the table together with the count, so that the two agree. Cases that need a false count
// set the field by hand.
Bmp colours_used(Bmp b, std::uint32_t count) {
    b.colours_used = count;
    b.table = table_of(count);
    return b;
}

// A negative height marks rows stored from the top. The rows are not reordered, so the caller
// passes the top row first.
Bmp top_down(Bmp b) {
    b.height = -b.height;
    return b;
}

// Changes the field alone and leaves the pixels whole, so a case shows what the field does. A 3 x
// 2 picture of 24 bits has rows of 12 bytes, so a size of 12 covers the bottom row and leaves the
// top one missing.
Bmp image_size(Bmp b, std::uint32_t size) {
    b.image_size = size;
    return b;
}

// Declared ahead because the first set of cases already needs a run-length file,
// Os2v2Header20Rle8.
Bmp rle8(int width, int height, Bytes codes);

// A short header ends early and lacks the fields after its end. The sizes used below stop right
// after the bit depth (16), the compression (20), the image size (24) and the colours-used count
// (36).
Bmp os2_v2(Bmp b, std::uint32_t header_size) {
    b.header_size = header_size;
    return b;
}

// Unused bytes between the table and the pixels, which only the file
// header's offset of the pixels tells about.
Bmp gap(Bmp b, std::size_t size) {
    b.gap = Bytes(size, 0x5A);
    // Asked for after the gap is in place, so that the offset counts it. The filler 0x5A is index
    // 90 in a full table, a colour outside kLegend, so gap bytes taken for pixels would show as
    // '?'.
    b.data_offset = b.pixel_offset();
    return b;
}

// A table with fewer entries than the bit depth allows, in a header without a
// colours-used field, found by the offset of the pixels.
Bmp short_table(Bmp b, std::size_t entries) {
    b.table.resize(entries);
    // Asked for after the table has shrunk, or the offset would point past the first pixels. With
    // 7 entries of 3 bytes the pixels start 21 bytes after an OS/2 header, and that distance is
    // what tells the reader the table's length.
    b.data_offset = b.pixel_offset();
    return b;
}

// The distance counts from where the pixels really start. For a 3 x 2 picture of 24 bits, 12 skips
// the bottom row, so the remaining 12 bytes are read as the bottom row and the top row is missing;
// 24 is the end of the file. A negative distance points back into the table or the masks.
Bmp offset_at(Bmp b, std::int64_t from_pixels) {
    b.data_offset = static_cast<std::uint32_t>(b.pixel_offset() + from_pixels);
    return b;
}

Bmp bogus_offsets(Bmp b) {
    b.file_size = 7;
    b.data_offset = 0xFFFFFFF0;
    return b;
}

// Bottom row "wky", top row "rgb", in blue-green-red bytes, stored bottom-up.
const Bytes kRgb24 = rows({{255, 255, 255, 0, 0, 0, 0, 255, 255}, {0, 0, 255, 0, 255, 0, 255, 0, 0}});

// Nine columns make each row use one bit of a second byte. The leftmost pixel is the highest bit:
// 0xB2 0x80 is 10110010 1, which reads wkwwkkwkw, the top row since it is stored last.
Bmp one_bit() {
    Bmp b;
    b.table = {kBlack, kWhite};
    return with(b, 9, 2, 1, rows({{0x7F, 0x00}, {0xB2, 0x80}}));
}

// The pixels are given in stored order, bottom row first unless top_down() is applied, while the
// expected lines start with the top row. In Bits4 the bytes 0x12 0x30 hold the indices 1, 2, 3 and
// give rgb. In Bits1CutShortShowsEntry0 five bytes remain: the whole bottom row of 4 and 0xB2 of
// the top row, so eight columns read wowwoowo and the ninth shows entry 0. Missing pixels show
// entry 0 where there is a table and black where there is none; an index beyond the table is black
// too.
INSTANTIATE_TEST_SUITE_P(Reader, BmpLayouts, testing::Values(
    LayoutCase{"Bits1", one_bit(), {"wkwwkkwkw", "kwwwwwwwk"}},
    LayoutCase{"Bits4", bmp(3, 2, 4, rows({{0x45, 0x60}, {0x12, 0x30}})), {"rgb", "wky"}},
    LayoutCase{"Bits8", bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), {"rgb", "wky"}},
    LayoutCase{"Bits8ColoursUsedBelowTableSize",
               colours_used(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 7), {"rgb", "wky"}},
    LayoutCase{"IndexBeyondTheTableIsBlack",
               colours_used(bmp(3, 1, 8, rows({{0, 1, 9}})), 2), {"ork"}},
    LayoutCase{"Bits16FiveFiveFive",
               bmp(3, 2, 16, rows({le16({0x7FFF, 0x8000, 0x4210}), le16({0x7C00, 0x03E0, 0x001F})})),
               {"rgb", "wkh"}},
    LayoutCase{"Bits16BitFieldsAfterHeader",
               bit_fields(bmp(3, 2, 16, rows({le16({0xFFFF, 0x0000, 0x8410}), le16({0xF800, 0x07E0, 0x001F})})),
                          kInfoHeaderSize, {0xF800, 0x07E0, 0x001F}),
               {"rgb", "wkq"}},
    LayoutCase{"Bits16BitFieldsInsideV4Header",
               bit_fields(bmp(3, 2, 16, rows({le16({0x0FFF, 0xF000, 0x0EE0}), le16({0x0F00, 0x00F0, 0x000F})})),
                          kV4HeaderSize, {0x0F00, 0x00F0, 0x000F}),
               {"rgb", "wkf"}},
    LayoutCase{"Bits24", bmp(3, 2, 24, kRgb24), {"rgb", "wky"}},
    LayoutCase{"Bits24TopDown",
               top_down(bmp(3, 2, 24, rows({{0, 0, 255, 0, 255, 0, 255, 0, 0}, {255, 255, 255, 0, 0, 0, 0, 255, 255}}))),
               {"rgb", "wky"}},
    LayoutCase{"Bits32IgnoresFourthByte",
               bmp(3, 2, 32, rows({{255, 255, 255, 0xAB, 0, 0, 0, 0xCD, 0, 255, 255, 0xEF},
                                   {0, 0, 255, 1, 0, 255, 0, 2, 255, 0, 0, 3}})),
               {"rgb", "wky"}},
    LayoutCase{"Bits32BitFieldsInsideV5Header",
               bit_fields(bmp(3, 2, 32, rows({le32({0xFFFFFF, 0xFF000000, 0x00FFFF}),
                                              le32({0x0000FF, 0x00FF00, 0xFF0000})})),
                          kV5HeaderSize, {0x000000FF, 0x0000FF00, 0x00FF0000}),
               {"rgb", "wky"}},
    LayoutCase{"Bits32TenBitChannelsAfterHeader",
               bit_fields(bmp(3, 1, 32, rows({le32({0x3FF00000, 0x000FFC00, 0x20080200})})), kInfoHeaderSize,
                          {0x3FF00000, 0x000FFC00, 0x000003FF}),
               {"rgt"}},
    LayoutCase{"Os2Bits1", os2(one_bit()),
               {"wkwwkkwkw", "kwwwwwwwk"}},
    LayoutCase{"Os2Bits8", os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}}))), {"rgb", "wky"}},
    LayoutCase{"Os2Bits24", os2(bmp(3, 2, 24, kRgb24)), {"rgb", "wky"}},
    LayoutCase{"HeaderOf64BytesReadAsWindows", [] { Bmp b = bmp(3, 2, 24, kRgb24); b.header_size = 64; return b; }(),
               {"rgb", "wky"}},
    LayoutCase{"BogusOffsetAndFileSizeIgnored", bogus_offsets(bmp(3, 2, 24, kRgb24)), {"rgb", "wky"}},
    // Where the file header's offset of the pixels lies past the headers and
    // inside the file, the pixels start there; anywhere else, after the table.
    LayoutCase{"OffsetPastAGapAfterTheTable", gap(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 6),
               {"rgb", "wky"}},
    LayoutCase{"OffsetPastAGapAfterTheHeader", gap(bmp(3, 2, 24, kRgb24), 1000), {"rgb", "wky"}},
    LayoutCase{"OffsetPastAGapAfterTheMasks",
               gap(bit_fields(bmp(3, 1, 16, rows({le16({0xF800, 0x07E0, 0x001F})})), kInfoHeaderSize,
                              {0xF800, 0x07E0, 0x001F}), 2),
               {"rgb"}},
    LayoutCase{"OffsetInsideTheTableIgnored", offset_at(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), -4),
               {"rgb", "wky"}},
    LayoutCase{"OffsetInsideTheMasksIgnored",
               offset_at(bit_fields(bmp(3, 1, 16, rows({le16({0xF800, 0x07E0, 0x001F})})), kInfoHeaderSize,
                                    {0xF800, 0x07E0, 0x001F}), -2),
               {"rgb"}},
    LayoutCase{"OffsetAtTheEndOfTheFileIgnored", offset_at(bmp(3, 2, 24, kRgb24), 24), {"rgb", "wky"}},
    LayoutCase{"OffsetNearTheEndCutsThePixels", offset_at(bmp(3, 2, 24, kRgb24), 12), {"kkk", "rgb"}},
    LayoutCase{"Os2ShortTable", short_table(os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}}))), 7),
               {"rgb", "wky"}},
    LayoutCase{"Os2ShortTableIndexBeyondItIsBlack", short_table(os2(bmp(3, 1, 4, rows({{0x12, 0x70}}))), 5),
               {"rgk"}},
    // A full table that leaves room for the rows is read whole, wherever the
    // offset lies in it, as such files were always read.
    LayoutCase{"Os2FullTableOffsetAtItsStart",
               [] { Bmp b = os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})));
                    // The offset leaves no room for even one entry, so a reader that measured the
                    // table by it would find none.
                    b.data_offset = kFileHeaderSize + kCoreHeaderSize; return b; }(),
               {"rgb", "wky"}},
    LayoutCase{"Os2FullTableOffsetInsideIt",
               [] { Bmp b = os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})));
                    // Five entries of 3 bytes into the table. Taken as the end of a short table,
                    // this offset would lose index 6, the y of the bottom row.
                    b.data_offset = kFileHeaderSize + kCoreHeaderSize + 5 * 3; return b; }(),
               {"rgb", "wky"}},
    LayoutCase{"Os2ShortTableAndAGap",
               [] { Bmp b = os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}}))); b.table.resize(8); b.gap = {0, 0};
                    // Eight entries and the gap make 26 bytes between header and pixels, which is
                    // eight entries of 3 bytes with 2 over: the distance need not be a whole
                    // number of entries.
                    b.data_offset = b.pixel_offset(); return b; }(),
               {"rgb", "wky"}},
    LayoutCase{"Os2v2Header16", os2_v2(bmp(3, 2, 24, kRgb24), 16), {"rgb", "wky"}},
    LayoutCase{"Os2v2Header16Bits8", os2_v2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 16), {"rgb", "wky"}},
    LayoutCase{"Os2v2Header16ShortTable",
               short_table(os2_v2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 16), 7), {"rgb", "wky"}},
    LayoutCase{"Os2v2Header24ImageSize", image_size(os2_v2(bmp(3, 2, 24, kRgb24), 24), 12), {"kkk", "wky"}},
    LayoutCase{"Os2v2Header20Rle8",
               os2_v2(rle8(3, 1, {0x02, 0x01, 0x01, 0x02, 0x00, 0x01}), 20), {"rrg"}},
    LayoutCase{"Os2v2Header36ColoursUsed",
               colours_used(os2_v2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 36), 7), {"rgb", "wky"}},
    LayoutCase{"TableOfATrueColourFileIsSkipped",
               [] { Bmp b = bmp(3, 2, 24, kRgb24); b.colours_used = 3; b.table = table_of(3); return b; }(),
               {"rgb", "wky"}},
    LayoutCase{"TableOfMoreThan256EntriesIsSkippedPastTheFirst256",
               colours_used(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}})), 300), {"rgb", "wky"}},
    // Pixels missing at the end of the data: the top rows of a bottom-up file,
    // the bottom rows of a top-down one; a pixel with only some bytes is missing.
    LayoutCase{"Bits24CutShortInsideARow",
               bmp(3, 3, 24, Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0,  // bottom row, padded
                                   255, 255, 255, 0, 255, 255, 7}),
               {"kkk", "wyk", "rgb"}},
    LayoutCase{"Bits8CutShortShowsEntry0",
               bmp(4, 3, 8, Bytes{1, 2, 3, 4, 1, 2}), {"oooo", "rgoo", "rgbw"}},
    LayoutCase{"Bits1CutShortShowsEntry0",
               [] { Bmp b = one_bit(); b.table = {kEntry0, kWhite}; b.pixels.resize(5); return b; }(),
               {"wowwoowoo", "owwwwwwwo"}},
    LayoutCase{"TopDownCutShortLosesBottomRows",
               top_down(bmp(3, 2, 24, Bytes{0, 0, 255, 0, 255, 0, 255, 0, 0})), {"rgb", "kkk"}},
    LayoutCase{"ImageSizeFieldBelowTheRowsCutsThem", image_size(bmp(3, 2, 24, kRgb24), 12), {"kkk", "wky"}},
    LayoutCase{"ImageSizeFieldBeyondTheFileIsCapped", image_size(bmp(3, 2, 24, kRgb24), 1u << 31),
               {"rgb", "wky"}},
    LayoutCase{"ZeroMasksGiveBlack",
               bit_fields(bmp(3, 1, 16, rows({le16({0xFFFF, 0x1234, 0x8000})})), kInfoHeaderSize, {0, 0, 0}), {"kkk"}},
    LayoutCase{"OverlappingMasksEachTakeTheirBits",
               bit_fields(bmp(3, 1, 16, rows({le16({0xFFFF, 0x0000, 0x001F})})), kInfoHeaderSize, {0x001F, 0x001F, 0xFFFF}),
               {"wky"}},  // blue: 31 of 65535 rounds to 0
    LayoutCase{"MaskBitsBeyondA16BitPixelAreDropped",
               bit_fields(bmp(3, 1, 16, rows({le16({0xFFFF, 0x0000, 0x7C00})})), kInfoHeaderSize,
                          {0x00FF0000, 0x03E0, 0x001F}),
               {"ckk"}}),
    test::ParamName{});

// Compression 1: the pixels are pairs of a count and an index, with no row padding. A count of 0
// starts a code instead: 0 ends the line, 1 ends the picture, 2 moves right and up by the next two
// bytes, and 3 or more is that many literal indices, padded to an even number of bytes. In
// DeltaPastTheRightEdgeCutsTheRestOfTheRow the move of 9 leaves the 3 columns, so the run of b
// after it draws nothing, and the run of w lands on the next row.
Bmp rle8(int width, int height, Bytes codes) {
    Bmp b = bmp(width, height, 8, std::move(codes));
    b.compression = 1;
    return b;
}

// Compression 2: one byte holds two indices, and a run alternates between them, so 0x05 0x12 gives
// rgrgr. Literals are packed the same way: five of them take 3 bytes and one of padding, while
// three take 2 bytes, whose last half is unused, and need none.
Bmp rle4(int width, int height, Bytes codes) {
    Bmp b = bmp(width, height, 4, std::move(codes));
    b.compression = 2;
    return b;
}

// Runs, literals (with their padding), deltas and ends of line, bottom row first.
INSTANTIATE_TEST_SUITE_P(RunLength, BmpLayouts, testing::Values(
    LayoutCase{"Rle8",
               rle8(6, 4, {0x03, 0x01, 0x00, 0x03, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00,  // rrr gbw, eol
                           0x02, 0x06, 0x00, 0x02, 0x02, 0x01,                          // yy, 2 right 1 up
                           0x02, 0x07, 0x00, 0x00,                                      // cc, eol
                           0x06, 0x03, 0x00, 0x01}),                                    // bbbbbb, end
               {"bbbbbb", "oooocc", "yyoooo", "rrrgbw"}},
    LayoutCase{"Rle4",
               rle4(5, 3, {0x05, 0x12, 0x00, 0x00,                          // rgrgr, eol
                           0x00, 0x03, 0x34, 0x50, 0x02, 0x66, 0x00, 0x00,  // bwk yy, eol
                           0x00, 0x05, 0x12, 0x34, 0x50, 0x00,              // rgbwk + padding
                           0x00, 0x01}),
               {"rgbwk", "bwkyy", "rgrgr"}},
    LayoutCase{"RunPastTheRightEdgeIsCutNotWrapped",
               rle8(3, 2, {0x05, 0x01, 0x00, 0x00, 0x01, 0x02, 0x00, 0x01}), {"goo", "rrr"}},
    LayoutCase{"LiteralPastTheRightEdgeIsCut",
               rle8(3, 2, {0x00, 0x04, 0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x01, 0x06, 0x00, 0x01}),
               {"yoo", "rgb"}},
    LayoutCase{"Rle4RunPastTheRightEdgeIsCut",
               rle4(3, 2, {0x07, 0x12, 0x00, 0x00, 0x01, 0x30}), {"boo", "rgr"}},
    LayoutCase{"DeltaPastTheTopEndsThePicture",
               rle8(3, 2, {0x03, 0x01, 0x00, 0x02, 0x00, 0x05, 0x03, 0x02}), {"ooo", "rrr"}},
    LayoutCase{"DeltaPastTheRightEdgeCutsTheRestOfTheRow",
               rle8(3, 2, {0x00, 0x02, 0x09, 0x00, 0x02, 0x03, 0x00, 0x00, 0x03, 0x04}), {"www", "ooo"}},
    LayoutCase{"EndOfLineOnTheLastRowEndsThePicture",
               rle8(2, 1, {0x02, 0x01, 0x00, 0x00, 0x02, 0x02}), {"rr"}},
    LayoutCase{"DataStoppingEarlyLeaveEntry0", rle8(3, 3, {0x02, 0x01}), {"ooo", "ooo", "rro"}},
    LayoutCase{"LiteralCutShort", rle8(4, 1, {0x00, 0x04, 0x01, 0x02}), {"rgoo"}},
    LayoutCase{"RunWithoutItsValue", rle8(3, 1, {0x02, 0x01, 0x03}), {"rro"}},
    LayoutCase{"DeltaWithoutItsOffsets", rle8(3, 1, {0x01, 0x01, 0x00, 0x02, 0x01}), {"roo"}},
    LayoutCase{"WithoutImageSizeDataRunToTheEndOfTheFile",  // longer than two 4-byte rows
               rle8(2, 2, {0x01, 0x01, 0x01, 0x02, 0x00, 0x00, 0x01, 0x03, 0x01, 0x04}), {"bw", "rg"}},
    LayoutCase{"DataEndAtTheImageSizeField", image_size(rle8(4, 1, {0x02, 0x01, 0x02, 0x02}), 2), {"rroo"}},
    LayoutCase{"IndexBeyondTheTableIsBlackInRuns",
               colours_used(rle8(3, 1, {0x01, 0x01, 0x02, 0xF0}), 2), {"rkk"}}),
    test::ParamName{});

// ---------------------------------------------------------------------------
// Files that fail to load.

struct FailingCase {
    const char* name;
    // Finished bytes rather than a Bmp, because some cases end in the middle of a header or hold
    // nothing but a signature.
    Bytes bytes;
};

class FailingBmps : public testing::TestWithParam<FailingCase> {};

TEST_P(FailingBmps, ThrowLoadError) {
    // LoadError is the one exception accepted here; another type, such as std::bad_alloc, fails
    // the test as well.
    EXPECT_THROW(read_bytes(GetParam().bytes, 64), LoadError);
}

// The size counts from the start of the file and must be below its length, since resize would
// otherwise append zeros instead of cutting.
Bytes cut(const Bmp& b, std::size_t size) {
    Bytes bytes = b.bytes();
    bytes.resize(size);
    return bytes;
}

// Starts from a file that loads, the same as the layout case Bits24, so that the one change is
// what makes it fail.
template <class Change>
Bytes changed(Change change) {
    Bmp b = bmp(3, 2, 24, kRgb24);
    change(b);
    return b.bytes();
}

// Sets the two fields and leaves the 24-bit pixels as they are, adding neither table nor masks.
// Run lengths of compression 1 belong to 8 bits, those of 2 to 4 bits, and the bit fields of 3 to
// 16 or 32 bits, so the pairs below with these values do not match. 2, 0 and 64 bits are refused
// even uncompressed.
Bytes layout(int bits, std::uint32_t compression) {
    return changed([&](Bmp& b) {
        b.bits_per_pixel = static_cast<std::uint16_t>(bits);
        b.compression = compression;
    });
}

// The cut lengths fall inside one part of the file each: 16 bytes are the file header and half of
// the 4-byte header size, and 4 * 255 + 2 bytes of table leave the last of 256 entries half there.
// The refused header sizes 13, 15, 18 and 39 lie next to accepted ones. Os2v2Huffman shows that
// compression 3 fails in a 20-byte header, though a header of kInfoHeaderSize takes it as bit
// fields. The height of -2^31 has no positive counterpart in 32 bits.
INSTANTIATE_TEST_SUITE_P(Reader, FailingBmps, testing::Values(
    FailingCase{"WrongSignature", changed([](Bmp& b) { b.signature = "BA"; })},
    FailingCase{"SwappedSignature", changed([](Bmp& b) { b.signature = "MB"; })},
    FailingCase{"OneByte", Bytes{'B'}},
    FailingCase{"SignatureOnly", Bytes{'B', 'M'}},
    FailingCase{"EndsInsideFileHeader", cut(bmp(3, 2, 24, kRgb24), 10)},
    FailingCase{"EndsBeforeHeaderSize", cut(bmp(3, 2, 24, kRgb24), 16)},
    FailingCase{"EndsInsideInformationHeader", cut(bmp(3, 2, 24, kRgb24), kFileHeaderSize + 20)},
    FailingCase{"EndsInsideLongHeader", [] { Bmp b = bmp(3, 2, 24, {}); b.header_size = kV5HeaderSize; return cut(b, kFileHeaderSize + 100); }()},
    FailingCase{"EndsInsideOs2Header", cut(os2(bmp(3, 2, 24, {})), kFileHeaderSize + 10)},
    FailingCase{"HeaderSize0", changed([](Bmp& b) { b.header_size = 0; })},
    FailingCase{"HeaderSize13", changed([](Bmp& b) { b.header_size = 13; })},
    FailingCase{"HeaderSize15", changed([](Bmp& b) { b.header_size = 15; })},
    FailingCase{"HeaderSize18", changed([](Bmp& b) { b.header_size = 18; })},
    FailingCase{"Os2v2Huffman",
                os2_v2(bit_fields(bmp(3, 1, 16, rows({le16({0xF800, 0x07E0, 0x001F})})), 20, {}), 20).bytes()},
    FailingCase{"EndsInsideOs2v2Header", cut(os2_v2(bmp(3, 2, 24, {}), 16), kFileHeaderSize + 14)},
    FailingCase{"HeaderSize39", changed([](Bmp& b) { b.header_size = 39; })},
    FailingCase{"HeaderSizeBeyondTheFile", changed([](Bmp& b) { b.header_size = 0xFFFFFFFF; })},
    FailingCase{"Planes2", changed([](Bmp& b) { b.planes = 2; })},
    FailingCase{"Planes0", changed([](Bmp& b) { b.planes = 0; })},
    FailingCase{"EndsInsideMasks", cut(bit_fields(bmp(3, 2, 16, {}), kInfoHeaderSize, {0xF800, 0x07E0, 0x001F}), kFileHeaderSize + kInfoHeaderSize + 8)},  // two of the three masks
    FailingCase{"EndsInsideColourTable", cut(bmp(3, 2, 8, {}), kFileHeaderSize + kInfoHeaderSize + 4 * 255 + 2)},
    FailingCase{"EndsInsideOs2ColourTable", cut(os2(bmp(3, 2, 8, {})), kFileHeaderSize + kCoreHeaderSize + 3 * 255 + 2)},
    FailingCase{"ColoursUsedBeyondTheFile", [] { Bmp b = bmp(3, 2, 8, rows({{1, 2, 3}, {1, 2, 3}}));
                                                 // At 4 bytes an entry this count claims a table of
                                                 // 17,179,869,180 bytes, more than 32 bits can
                                                 // express.
                                                 b.colours_used = 0xFFFFFFFF; return b.bytes(); }()},
    FailingCase{"TableInTrueColourFileBeyondTheFile", changed([](Bmp& b) { b.colours_used = 100; })},
    FailingCase{"Bits24Rle8", layout(24, 1)},
    FailingCase{"Bits8Rle4", layout(8, 2)},
    FailingCase{"Bits4Rle8", layout(4, 1)},
    FailingCase{"Bits16Rle8", layout(16, 1)},
    FailingCase{"Bits1BitFields", layout(1, 3)},
    FailingCase{"Bits8BitFields", layout(8, 3)},
    FailingCase{"Bits24BitFields", layout(24, 3)},
    FailingCase{"Bits2", layout(2, 0)},
    FailingCase{"Bits0", layout(0, 0)},
    FailingCase{"Bits64", layout(64, 0)},
    FailingCase{"EmbeddedJpeg", layout(24, 4)},
    FailingCase{"EmbeddedPng", layout(24, 5)},
    FailingCase{"AlphaBitFields", layout(32, 6)},
    FailingCase{"RunLengthTopDown", top_down(rle8(3, 2, {0x03, 0x01, 0x00, 0x01})).bytes()},
    FailingCase{"NegativeWidth", changed([](Bmp& b) { b.width = -3; })},
    FailingCase{"HeightMinus2To31", changed([](Bmp& b) { b.height = INT32_MIN; })}),
    test::ParamName{});

TEST(BmpReader, FailsOnWhatIsNoRegularFile) {
    // A folder exists and has a path like a file, so it needs a refusal of its own, apart from the
    // missing file below.
    EXPECT_THROW(read_bmp_scaled(std::filesystem::temp_directory_path().string(), 64), LoadError);
    EXPECT_THROW(read_bmp_scaled("/nonexistent/picture.bmp", 64), LoadError);
}

// ---------------------------------------------------------------------------
// Sizes that leave nothing to draw.

TEST(BmpReader, EmptyFileGivesNothingAndNoError) {
    // No bytes at all is no error, unlike the cases OneByte and SignatureOnly above, which throw.
    const ScaledPicture result = read_bytes({}, 64);
    EXPECT_EQ(result.source_width, 0);
    EXPECT_EQ(result.source_height, 0);
    EXPECT_TRUE(result.picture.empty());
}

TEST(BmpReader, SideOf0GivesAnEmptyPicture) {
    // The header is complete and the source size is reported as stored; there are just no pixels.
    // A negative width, by contrast, is among the failing cases.
    for (const auto& [width, height] : {std::pair{0, 2}, std::pair{3, 0}}) {
        const ScaledPicture result = read_bytes(bmp(width, height, 24, {}).bytes(), 64);
        EXPECT_EQ(result.source_width, width);
        EXPECT_EQ(result.source_height, height);
        EXPECT_TRUE(result.picture.empty());
    }
}

TEST(BmpReader, SideThatFitsTo0GivesAnEmptyPictureWithItsFit) {
    // A row of 201 pixels takes 603 bytes, padded to 604. Fitted to 200, the height is 1 * 200 /
    // 201, which is below 1 and cut to 0, so there is nothing to draw although the file holds
    // pixels.
    Bmp b = bmp(201, 1, 24, Bytes(604, 0xFF));
    const ScaledPicture result = read_bytes(b.bytes(), 200);
    EXPECT_EQ(result.source_width, 201);
    EXPECT_EQ(result.source_height, 1);
    EXPECT_EQ(result.fit.width, 200);
    EXPECT_EQ(result.fit.height, 0);
    EXPECT_TRUE(result.picture.empty());
}

// ---------------------------------------------------------------------------
// Headers that claim 2,000,000,000 x 2,000,000,000 pixels over a few bytes:
// the work follows the bytes, so each finishes at once, and every pixel the
// file does not hold shows the missing colour.

struct HostileCase {
    const char* name;
    Bmp bmp;
    Rgb expected;
};

class HostileHeaders : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileHeaders, FinishWithTheMissingColour) {
    for (const int edge : {64, 200}) {
        const ScaledPicture result = read_bytes(GetParam().bmp.bytes(), edge);
        // Both claimed sides are equal, so the fit is a full square of the edge, and one differing
        // pixel fails the comparison.
        EXPECT_EQ(result.picture, Picture(edge, edge, GetParam().expected)) << "edge " << edge;
    }
}

// Fits a 32-bit field, but what is worked out from it does not: a row of 32-bit pixels takes
// 8,000,000,000 bytes, and all rows together 1.6e19, more than a signed 64-bit number holds.
constexpr std::int32_t kHuge = 2000000000;

Bmp huge(int bits, std::uint32_t compression = 0) {
    // The forty bytes that are there are zeros, index 0 or black, so they show the same colour as
    // the missing pixels around them and the whole result has one colour.
    Bmp b = bmp(kHuge, kHuge, bits, Bytes(40, 0));
    b.compression = compression;
    // The header has the plain size, so the masks are stored after it and have to be present for
    // compression 3.
    if (compression == 3) b.masks = {0xF800, 0x07E0, 0x001F};
    return b;
}

// Ends of line and far deltas over and over, then runs of entry 0.
Bytes hostile_codes() {
    // The ends of line climb 5,000 rows in 10,000 bytes. Each of the 5,000 moves then goes 255
    // right and 255 up and is followed by a run of 255, which climbs 1,275,000 rows more. That
    // stays far inside the claimed picture, so the codes are read to their end, and the work has
    // to follow the 40,000 bytes rather than the rows passed over.
    Bytes codes;
    for (int i = 0; i < 5000; ++i) codes.insert(codes.end(), {0x00, 0x00});
    for (int i = 0; i < 5000; ++i) codes.insert(codes.end(), {0x00, 0x02, 0xFF, 0xFF, 0xFF, 0x00});
    return codes;
}

INSTANTIATE_TEST_SUITE_P(Reader, HostileHeaders, testing::Values(
    HostileCase{"Bits1", huge(1), kEntry0},
    HostileCase{"Bits4", huge(4), kEntry0},
    HostileCase{"Bits8", huge(8), kEntry0},
    HostileCase{"Bits16", huge(16), kBlack},
    HostileCase{"Bits16BitFields", huge(16, 3), kBlack},
    HostileCase{"Bits24", huge(24), kBlack},
    HostileCase{"Bits24TopDown", top_down(huge(24)), kBlack},
    HostileCase{"Bits32", huge(32), kBlack},
    HostileCase{"Bits32BitFields", huge(32, 3), kBlack},
    HostileCase{"Rle8", [] { Bmp b = huge(8, 1); b.pixels = hostile_codes(); return b; }(), kEntry0},
    HostileCase{"Rle4", [] { Bmp b = huge(4, 2); b.pixels = hostile_codes(); return b; }(), kEntry0}),
    test::ParamName{});

// ---------------------------------------------------------------------------
// Scaled pictures.

// Scales a picture held whole: what the reader must match without ever
// holding it.
Picture scale_whole(const Picture& whole, int edge, Sampler::Mode mode) {
    // Takes the arithmetic of Sampler and fit_to_square as given; OnePixelLinesSurviveShrinking
    // and ShrinkingPicksTheCentres compare with pixels worked out by hand. The caller names the
    // mode: CombineByAnd for two-colour pictures that shrink, Pick for the 24-bit ones.
    const Fit fit = fit_to_square(whole.width(), whole.height(), edge);
    Sampler sampler(whole.width(), whole.height(), fit.width, fit.height, mode);
    for (int y = 0; y < whole.height(); ++y) {
        sampler.put_row(y, [&](std::int64_t x) { return whole.pixel(static_cast<int>(x), y); });
    }
    return sampler.take();
}

// Stores `picture` as an uncompressed BMP of `bits` per pixel; `index_of`
// gives the table index of a colour for 1, 4 and 8 bits.
template <class IndexOf>
Bmp store(const Picture& picture, int bits, bool stored_top_down, IndexOf index_of) {
    Bytes pixels;
    // The bits of a row are rounded up to whole units of 32 bits, then counted in bytes: 203
    // pixels of 1 bit fill 7 units, 28 bytes, and 57 pixels of 24 bits fill 43 units, 172 bytes.
    const std::size_t row_length = (static_cast<std::size_t>(picture.width()) * bits + 31) / 32 * 4;
    for (int stored = 0; stored < picture.height(); ++stored) {
        const int y = stored_top_down ? stored : picture.height() - 1 - stored;
        Bytes row(row_length, 0);
        for (int x = 0; x < picture.width(); ++x) {
            const Rgb p = picture.pixel(x, y);
            if (bits == 24) {
                row[x * 3] = p.b;
                row[x * 3 + 1] = p.g;
                row[x * 3 + 2] = p.r;
            } else {
                const int bit = x * bits;
                // The leftmost pixel goes into the highest bits: at 4 bits, column 0 is shifted by
                // 4 and column 1 by 0 in the same byte. The row starts as zeros, so OR is enough,
                // but an index too large for the depth would spill into its neighbour.
                row[bit / 8] |= static_cast<std::uint8_t>(index_of(p) << (8 - bits - bit % 8));
            }
        }
        pixels.insert(pixels.end(), row.begin(), row.end());
    }
    Bmp b = bmp(picture.width(), stored_top_down ? -picture.height() : picture.height(), bits, pixels);
    return b;
}

Bmp store24(const Picture& picture, bool stored_top_down = false) {
    // At 24 bits the colours are stored themselves and the index function is not called; it is
    // there to satisfy the template.
    return store(picture, 24, stored_top_down, [](Rgb) { return 0; });
}

Bmp store1(const Picture& picture) {
    Bmp b = store(picture, 1, false, [](Rgb p) { return p == kWhite ? 1 : 0; });
    // Replaces the table that bmp() filled in, whose first two entries are kEntry0 and red. Any
    // colour but white was stored as index 0 and so reads back as black.
    b.table = {kBlack, kWhite};
    return b;
}

TEST(BmpScaling, OnePixelLinesSurviveShrinking) {
    Picture drawing(400, 300, kWhite);
    for (int y = 0; y < 300; ++y) drawing.set_pixel(123, y, kBlack);
    for (int x = 0; x < 400; ++x) drawing.set_pixel(x, 77, kBlack);
    drawing.set_pixel(250, 201, kBlack);

    const ScaledPicture result = read_bytes(store1(drawing).bytes(), 100);
    ASSERT_EQ(result.picture.width(), 100);
    ASSERT_EQ(result.picture.height(), 75);
    // Every target pixel covers 4 x 4 source pixels.
    for (int y = 0; y < 75; ++y) {
        for (int x = 0; x < 100; ++x) {
            // One black pixel turns its whole block black, since black ANDed with white is black.
            // The lines land in column 30 and row 19, and the single pixel at 250, 201 in column
            // 62, row 50.
            const bool black = x == 123 / 4 || y == 77 / 4 || (x == 250 / 4 && y == 201 / 4);
            EXPECT_EQ(result.picture.pixel(x, y), black ? kBlack : kWhite) << x << "," << y;
        }
    }
}

// Spans that start and end inside bytes, two colours that AND to a third,
// and a file that ends inside a row.
TEST(BmpScaling, TwoColourShrinkMatchesAWholeDecode) {
    // ANDed together these give {8, 36, 50}, which is neither of them, so a block holding both
    // colours is told apart from a block of one.
    const Rgb dark{200, 100, 50};
    const Rgb light{60, 180, 250};
    Picture picture(203, 157);
    std::uint32_t seed = 99;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Unsigned arithmetic wraps at 2^32, so the picture is the same in each run. The dark
            // pixels come from the upper bits and are about one in nine.
            seed = seed * 1103515245 + 12345;
            picture.set_pixel(x, y, (seed >> 16) % 9 == 0 ? dark : light);
        }
    }
    Bmp b = store(picture, 1, false, [&](Rgb p) { return p == light ? 1 : 0; });
    // Dark is entry 0 and therefore also the colour of missing pixels, which the cut picture below
    // is filled with.
    b.table = {dark, light};
    // From strong shrinking to the slightest: 202 is one less than the width, so the two-colour
    // pixels are still combined.
    for (const int edge : {10, 64, 202}) {
        EXPECT_EQ(read_bytes(b.bytes(), edge).picture, scale_whole(picture, edge, Sampler::Mode::CombineByAnd))
            << "edge " << edge;
    }

    const std::size_t row_length = 28;
    const std::size_t kept_rows = 100;
    b.pixels.resize(row_length * kept_rows + 13);  // 104 pixels of the next row
    Picture cut = picture;
    for (int y = 0; y < picture.height(); ++y) {
        const int stored = picture.height() - 1 - y;
        for (int x = 0; x < picture.width(); ++x) {
            // Row 100 in stored order is y = 56. The rows above it are missing altogether, and it
            // keeps its first 104 columns, the 13 bytes left of it.
            const bool kept = stored < static_cast<int>(kept_rows) || (stored == static_cast<int>(kept_rows) && x < 104);
            if (!kept) cut.set_pixel(x, y, dark);
        }
    }
    EXPECT_EQ(read_bytes(b.bytes(), 64).picture, scale_whole(cut, 64, Sampler::Mode::CombineByAnd));
}

TEST(BmpScaling, TwoColoursGrowingArePicked) {
    Bmp b;
    b.table = {kBlack, kWhite};
    // 0x40 is 01 in its top two bits, black then white. Growing to 4 x 2 shows each source pixel
    // twice in both directions, so there is nothing to combine.
    b = with(b, 2, 1, 1, rows({{0x40}}));
    EXPECT_EQ(read_bytes(b.bytes(), 4).picture, picture_of({"kkww", "kkww"}));
}

Rgb pattern(int x, int y) {
    // Red and green hold the low and high byte of x, so two columns look alike only when 65,536
    // apart. Blue tells 32 rows apart before it repeats. It is odd in each row and so never 0,
    // which keeps the pattern distinct from the black of missing pixels.
    return {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(x >> 8), static_cast<std::uint8_t>(y * 40 + 1)};
}

Picture patterned(int width, int height) {
    Picture picture(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.set_pixel(x, y, pattern(x, y));
    }
    return picture;
}

TEST(BmpScaling, ShrinkingPicksTheCentres) {
    const ScaledPicture result = read_bytes(store24(patterned(6, 4)).bytes(), 3);
    Picture expected(3, 2);
    for (int y = 0; y < 2; ++y) {
        // Each target pixel stands for 2 x 2 source pixels and takes the one just past the middle:
        // columns 1, 3 and 5 of rows 1 and 3.
        for (int x = 0; x < 3; ++x) expected.set_pixel(x, y, pattern(2 * x + 1, 2 * y + 1));
    }
    EXPECT_EQ(result.picture, expected);
}

// Rows far wider than one read: the picked columns are read in pieces, and
// every column of a two-colour row in a window that moves along it.
TEST(BmpScaling, RowsWiderThanOneReadMatchAWholeDecode) {
    const Picture wide = patterned(70001, 12);
    const Bytes wide_file = store24(wide).bytes();
    // A row takes 210,004 bytes. The three edges leave 1, 5 and 11 rows and pick columns about 7,
    // 2.3 and 1.07 apart, from widely spread to nearly all of them.
    for (const int edge : {10000, 30000, 65535}) {
        EXPECT_EQ(read_bytes(wide_file, edge).picture, scale_whole(wide, edge, Sampler::Mode::Pick))
            << "edge " << edge;
    }
    Picture lines(600003, 20, kWhite);
    // Single black pixels, 4,999 columns apart. Since 4,999 is 19 more than a multiple of 20, each
    // lies one row above the one before it and wraps round at the top: 5 in row 5, 5004 in row 4.
    for (int x = 5; x < lines.width(); x += 4999) lines.set_pixel(x, x % 20, kBlack);
    const ScaledPicture combined = read_bytes(store1(lines).bytes(), 65535);
    // 20 * 65535 / 600003 is 2.18, cut to 2, so a target pixel combines about nine columns of ten
    // rows.
    ASSERT_EQ(combined.picture.height(), 2);
    EXPECT_EQ(combined.picture, scale_whole(lines, 65535, Sampler::Mode::CombineByAnd));
}

TEST(BmpScaling, TopDownAndBottomUpAgree) {
    const Picture picture = patterned(57, 41);
    // Shrinking, unscaled and growing, for a picture 57 wide.
    for (const int edge : {20, 57, 100}) {
        EXPECT_EQ(read_bytes(store24(picture, true).bytes(), edge).picture,
                  read_bytes(store24(picture, false).bytes(), edge).picture);
    }
}

// An encoder of runs and literals, one row after the other, bottom row first.
Bytes encode_rle8(const std::vector<Bytes>& bottom_up_rows) {
    Bytes codes;
    for (const Bytes& row : bottom_up_rows) {
        std::size_t x = 0;
        while (x < row.size()) {
            std::size_t run = 1;
            while (x + run < row.size() && run < 255 && row[x + run] == row[x]) ++run;
            // A literal needs at least 3 pixels, because the counts 0, 1 and 2 after a zero byte
            // mean end of line, end of picture and move. With one or two pixels left in the row, a
            // single pixel is therefore written as a run of 1.
            if (run >= 2 || row.size() - x < 3) {
                codes.insert(codes.end(), {static_cast<std::uint8_t>(run), row[x]});
                x += run;
                continue;
            }
            // At least 3 here, since shorter rests were written as runs. The limit of 7 breaks
            // long stretches into several literals, mostly of odd length, so that the padding is
            // used too.
            const std::size_t literal = std::min<std::size_t>({row.size() - x, 255, 7});
            codes.insert(codes.end(), {0, static_cast<std::uint8_t>(literal)});
            codes.insert(codes.end(), row.begin() + static_cast<std::ptrdiff_t>(x),
                         row.begin() + static_cast<std::ptrdiff_t>(x + literal));
            // Literals are padded to an even number of bytes: 7 indices get one zero byte, 4 get
            // none. The padding is not part of the count.
            if (literal % 2 == 1) codes.push_back(0);
            x += literal;
        }
        // The last row is closed like the others, and the end-of-picture code follows it.
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return codes;
}

// Run-length rows come bottom row first; scaled, they match the same
// picture stored uncompressed.
TEST(BmpScaling, RunLengthMatchesUncompressed) {
    const int width = 57;
    const int height = 41;
    std::vector<Bytes> bottom_up;
    Bytes uncompressed;
    std::uint32_t seed = 12345;
    for (int stored = 0; stored < height; ++stored) {
        Bytes row;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245 + 12345;
            // About a third of the pixels get a scattered index and the others come in stripes
            // five wide, so the encoder writes both runs and literals. The indices stay below 8,
            // within the colours of kTable.
            row.push_back(static_cast<std::uint8_t>((seed >> 16) % 3 == 0 ? (seed >> 20) % 8 : (x / 5) % 8));
        }
        // Kept before the padding is added: the encoder must see 57 pixels a row, while the
        // uncompressed rows need 60 bytes.
        bottom_up.push_back(row);
        row.resize(60, 0);
        uncompressed.insert(uncompressed.end(), row.begin(), row.end());
    }
    const Bmp plain = bmp(width, height, 8, uncompressed);
    const Bmp runs = rle8(width, height, encode_rle8(bottom_up));
    for (const int edge : {10, 41, 57, 130}) {
        EXPECT_EQ(read_bytes(runs.bytes(), edge).picture, read_bytes(plain.bytes(), edge).picture) << "edge " << edge;
    }
}

// ---------------------------------------------------------------------------
// What the reader says it reads: every byte that matters, so that a file
// whose other bytes are all changed gives the same picture.

struct PlanCase {
    const char* name;
    Bmp bmp;
    int edge;
};

class BmpReadPlans : public testing::TestWithParam<PlanCase> {};

TEST_P(BmpReadPlans, CoverEveryByteThatMatters) {
    const PlanCase& c = GetParam();
    const test::ScratchFolder folder;
    const Bytes bytes = c.bmp.bytes();
    const ReadPlan plan = bmp_read_plan(PictureFile(folder.write("picture.bmp", bytes)), c.edge);
    // Starts with each byte wrong and restores the planned ranges alone. If the reader used a byte
    // outside them, it would read 0xA5 there, and the picture could change or fail to load. A plan
    // that covers too much passes; the test after these cases limits that.
    Bytes others_changed(bytes.size(), 0xA5);
    for (const ByteRange& range : plan.ranges()) {
        ASSERT_LE(range.end, static_cast<std::int64_t>(bytes.size()));
        std::copy(bytes.begin() + range.begin, bytes.begin() + range.end, others_changed.begin() + range.begin);
    }
    const ScaledPicture expected = read_bytes(bytes, c.edge);
    // Two empty pictures would compare equal and prove nothing.
    ASSERT_FALSE(expected.picture.empty());
    EXPECT_EQ(read_bytes(others_changed, c.edge).picture, expected.picture);
}

Bytes varied_bytes(std::size_t count) {
    Bytes bytes(count);
    // The values repeat after 251 bytes, which does not divide the 600 bytes of a row in the
    // BitFields case, so neighbouring rows differ and reading the wrong one shows.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
    return bytes;
}

Bmp cut_pixels(Bmp b, std::size_t kept) {
    // Shortens the pixels before the file is written, so the headers still claim the full height.
    // The CutShort case keeps 250 rows of 1,800 bytes and 7 bytes of the next, two pixels and part
    // of a third.
    b.pixels.resize(kept);
    return b;
}

INSTANTIATE_TEST_SUITE_P(Reader, BmpReadPlans, testing::Values(
    PlanCase{"Bits24Shrinking", store24(patterned(600, 400)), 64},
    PlanCase{"Bits24TopDown", store24(patterned(600, 400), true), 64},
    PlanCase{"Bits24Growing", store24(patterned(10, 5)), 64},
    PlanCase{"RowsWiderThanOneRead", store24(patterned(70001, 12)), 10000},
    PlanCase{"Bits8", store(patterned(300, 200), 8, false, [](Rgb p) { return p.r % 8; }), 50},
    PlanCase{"Bits1Combined", store1(patterned(400, 300)), 100},
    PlanCase{"CutShort", cut_pixels(store24(patterned(600, 400)), 600 * 3 * 250 + 7), 64},
    PlanCase{"GapBeforeThePixels", gap(store24(patterned(600, 400)), 3000), 64},
    PlanCase{"BitFields", bit_fields(bmp(300, 100, 16, varied_bytes(60000)), kInfoHeaderSize, {0xF800, 0x07E0, 0x001F}), 64},
    PlanCase{"Os2ShortTable", short_table(os2(bmp(3, 2, 8, rows({{4, 5, 6}, {1, 2, 3}}))), 7), 3},
    PlanCase{"Rle8", rle8(4, 2, {0x02, 0x01, 0x02, 0x02, 0x00, 0x00, 0x04, 0x03, 0x00, 0x01}), 64}),
    test::ParamName{});

// A 24-bit picture shrunk to 64 x 42: the 54 header bytes and, of each of
// the 42 picked rows, the bytes from its first to its last picked column.
TEST(BmpReadPlan, OfAShrunkPictureIsItsHeadersAndPickedRows) {
    const test::ScratchFolder folder;
    const std::string path = folder.write("picture.bmp", test::solid_bmp(6000, 4000, {1, 2, 3}));
    const ReadPlan plan = bmp_read_plan(PictureFile(path), 64);
    // The headers and one range for each of the 42 rows, 4000 * 64 / 6000 cut to a whole number.
    // Picked rows lie about 95 rows apart, so their ranges do not touch and stay separate.
    ASSERT_EQ(plan.ranges().size(), 43u);
    EXPECT_EQ(plan.ranges()[0], (ByteRange{0, kFileHeaderSize + kInfoHeaderSize}));
    for (std::size_t i = 1; i < plan.ranges().size(); ++i) {
        EXPECT_LE(plan.ranges()[i].end - plan.ranges()[i].begin, 6000 * 3);
    }
    // Less than 42 full rows and the headers, 756,054 bytes, because the first picked column is
    // not the row's first. The whole file takes 72,000,054 bytes.
    EXPECT_LT(plan.bytes(), 42 * 6000 * 3 + 54);
}

}  // namespace
}  // namespace vignettory
