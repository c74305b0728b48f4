// SPDX-License-Identifier: GPL-3.0-or-later
// The Orientation tag read from an Exif segment's contents: the eight values
// in either byte order, and every malformed shape giving the normal
// orientation without a read outside the segment (the sanitizer builds and
// the fuzz target watch the reads; here each segment is its own allocation).

#include "thumbs/picture/jpeg/exif_orientation.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/byte_files.h"
#include "tests/support/exif_segments.h"
#include "tests/support/param_name.h"

namespace vignettory {
namespace {

using test::ByteOrder;
using test::Bytes;
using test::ExifLayout;
using test::IfdEntry;
using test::kOrientationTag;

constexpr IfdEntry kMake{0x010f, test::kAscii, 4, 0x41424300};

// The reader, given exactly the segment's bytes in a buffer of their own.
Orientation read_orientation(const Bytes& contents) {
    const std::vector<std::uint8_t> exact(contents.begin(), contents.end());
    return exif_orientation(exact);
}

struct OrderCase {
    const char* name;
    ByteOrder order;
};

class ExifByteOrders : public testing::TestWithParam<OrderCase> {};

// TIFF has the tag as one SHORT; some writers store one LONG or SLONG, which
// other readers take as the same number.
TEST_P(ExifByteOrders, GiveEachOfTheEightValuesAsShortLongOrSignedLong) {
    for (const std::uint16_t type : {test::kShort, test::kLong, test::kSignedLong}) {
        for (std::uint16_t value = 1; value <= 8; ++value) {
            SCOPED_TRACE("type " + std::to_string(type) + " value " + std::to_string(value));
            EXPECT_EQ(read_orientation(test::orientation_exif(GetParam().order, value, type)),
                      static_cast<Orientation>(value));
        }
    }
}

// Cameras write other tags before it, in tag order.
TEST_P(ExifByteOrders, FindTheTagAmongOthers) {
    ExifLayout layout;
    layout.order = GetParam().order;
    layout.entries = {kMake, IfdEntry{0x0110, test::kAscii, 4, 0}, IfdEntry{kOrientationTag, test::kShort, 1, 6},
                      IfdEntry{0x011a, 5, 1, 100}};
    EXPECT_EQ(read_orientation(test::exif_contents(layout)), Orientation::TurnClockwise);
}

INSTANTIATE_TEST_SUITE_P(Orders, ExifByteOrders,
                         testing::Values(OrderCase{"intel", ByteOrder::Intel}, OrderCase{"motorola", ByteOrder::Motorola}),
                         test::ParamName{});

struct MalformedCase {
    const char* name;
    Bytes contents;
};

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.name; }

Bytes cut(Bytes bytes, std::size_t size) {
    bytes.resize(size);
    return bytes;
}

Bytes turned_exif(ByteOrder order = ByteOrder::Intel) { return test::orientation_exif(order, 6); }

Bytes with_layout(const std::function<void(ExifLayout&)>& change) {
    ExifLayout layout;
    layout.entries = {IfdEntry{kOrientationTag, test::kShort, 1, 6}};
    change(layout);
    return test::exif_contents(layout);
}

// "Exif", two zeros, the 8-byte TIFF header, then IFD0's entry count and its
// one 12-byte entry for the orientation, which holds 6 where it is whole.
constexpr std::size_t kEntryStart = 6 + 8 + 2;

class ExifMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(ExifMalformed, GivesTheNormalOrientation) {
    EXPECT_EQ(read_orientation(GetParam().contents), Orientation::Normal);
}

INSTANTIATE_TEST_SUITE_P(Segments, ExifMalformed, testing::Values(
    MalformedCase{"empty", {}},
    MalformedCase{"signature_alone", cut(turned_exif(), 6)},
    MalformedCase{"no_exif_signature", test::text_bytes("http://ns.adobe.com/xap/1.0/")},
    MalformedCase{"signature_without_its_zeros", [] {
        Bytes bytes = turned_exif();
        bytes[5] = 'x';
        return bytes;
    }()},
    MalformedCase{"cut_inside_the_tiff_header", cut(turned_exif(), 6 + 7)},
    MalformedCase{"cut_inside_the_entry_count", cut(turned_exif(), kEntryStart - 1)},
    MalformedCase{"cut_inside_the_entry", cut(turned_exif(), kEntryStart + 9)},
    MalformedCase{"cut_inside_the_entry_big_endian", cut(turned_exif(ByteOrder::Motorola), kEntryStart + 9)},
    MalformedCase{"mixed_byte_order_marks", [] {
        Bytes bytes = turned_exif();
        bytes[7] = 'M';
        return bytes;
    }()},
    MalformedCase{"wrong_tiff_magic", [] {
        Bytes bytes = turned_exif();
        bytes[8] = 43;
        return bytes;
    }()},
    MalformedCase{"ifd0_past_the_end", with_layout([](ExifLayout& l) { l.ifd0_offset = 4000; })},
    MalformedCase{"ifd0_offset_at_the_top_of_32_bits", with_layout([](ExifLayout& l) { l.ifd0_offset = 0xffffffff; })},
    // At offset 0 the directory is the header itself: "II" counts 18761 entries.
    MalformedCase{"ifd0_in_the_header", with_layout([](ExifLayout& l) { l.ifd0_offset = 0; })},
    MalformedCase{"entry_count_65535", with_layout([](ExifLayout& l) { l.entry_count = 65535; })},
    MalformedCase{"entry_count_one_too_many", with_layout([](ExifLayout& l) { l.entry_count = 2; })},
    MalformedCase{"ifd_that_points_to_itself", with_layout([](ExifLayout& l) {
        l.entries = {kMake};
        l.next_ifd = 8;
    })},
    // The orientation of the embedded preview, not of the picture.
    MalformedCase{"tag_in_ifd1_only", with_layout([](ExifLayout& l) {
        l.entries = {kMake};
        l.ifd1_entries = {IfdEntry{kOrientationTag, test::kShort, 1, 6}};
    })},
    MalformedCase{"tag_of_type_ascii", with_layout([](ExifLayout& l) { l.entries[0].type = test::kAscii; })},
    MalformedCase{"tag_of_type_signed_short", with_layout([](ExifLayout& l) { l.entries[0].type = test::kSignedShort; })},
    MalformedCase{"tag_of_type_byte", with_layout([](ExifLayout& l) { l.entries[0].type = 1; })},
    MalformedCase{"tag_with_two_values", with_layout([](ExifLayout& l) { l.entries[0].count = 2; })},
    MalformedCase{"tag_with_no_value", with_layout([](ExifLayout& l) { l.entries[0].count = 0; })},
    MalformedCase{"long_with_two_values", with_layout([](ExifLayout& l) {
        l.entries[0].type = test::kLong;
        l.entries[0].count = 2;
    })},
    MalformedCase{"signed_long_with_no_value", with_layout([](ExifLayout& l) {
        l.entries[0].type = test::kSignedLong;
        l.entries[0].count = 0;
    })},
    MalformedCase{"value_0", test::orientation_exif(ByteOrder::Intel, 0)},
    MalformedCase{"value_9", test::orientation_exif(ByteOrder::Motorola, 9)},
    MalformedCase{"value_262", test::orientation_exif(ByteOrder::Intel, 0x0106)},
    MalformedCase{"value_65535", test::orientation_exif(ByteOrder::Motorola, 0xffff)},
    // A long counts as all four bytes: one half alone would read 6 or 1 here.
    MalformedCase{"long_value_0", test::orientation_exif(ByteOrder::Motorola, 0, test::kLong)},
    MalformedCase{"long_value_9", test::orientation_exif(ByteOrder::Intel, 9, test::kLong)},
    MalformedCase{"long_value_262", test::orientation_exif(ByteOrder::Intel, 0x0106, test::kLong)},
    MalformedCase{"long_value_65536", test::orientation_exif(ByteOrder::Motorola, 0x10000, test::kLong)},
    MalformedCase{"long_value_65542", test::orientation_exif(ByteOrder::Intel, 0x10006, test::kLong)},
    MalformedCase{"long_value_65542_big_endian", test::orientation_exif(ByteOrder::Motorola, 0x10006, test::kLong)},
    MalformedCase{"long_value_393216_big_endian", test::orientation_exif(ByteOrder::Motorola, 0x60000, test::kLong)},
    MalformedCase{"signed_long_value_9", test::orientation_exif(ByteOrder::Motorola, 9, test::kSignedLong)},
    MalformedCase{"signed_long_value_minus_6", test::orientation_exif(ByteOrder::Intel, 0xfffffffa, test::kSignedLong)},
    MalformedCase{"signed_long_value_65542_big_endian",
                  test::orientation_exif(ByteOrder::Motorola, 0x10006, test::kSignedLong)}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
