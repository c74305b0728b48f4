// SPDX-License-Identifier: GPL-3.0-or-later
// Counting the scans of a JPEG file before decoding it: only the start-of-scan
// markers that libjpeg's marker reader meets count.

#include "thumbs/picture/jpeg/jpeg_scan_count.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/param_name.h"

namespace vignettory {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct ScanCountCase {
    const char* name;
    Bytes bytes;
    std::int64_t scans;
};

class JpegScanCount : public testing::TestWithParam<ScanCountCase> {};

TEST_P(JpegScanCount, CountsTheScansOnTheMarkerPath) {
    EXPECT_EQ(count_jpeg_scans(GetParam().bytes), GetParam().scans);
}

// Segments here are only as long as their length fields say; what they hold
// does not matter to the count.
INSTANTIATE_TEST_SUITE_P(Files, JpegScanCount, testing::Values(
    ScanCountCase{"scan_after_scan",
                  {0xff, 0xd8, 0xff, 0xda, 0x00, 0x03, 0x01, 0x12, 0x34,
                   0xff, 0xda, 0x00, 0x03, 0x01, 0x56, 0xff, 0xd9}, 2},
    ScanCountCase{"pairs_inside_a_segment",
                  {0xff, 0xd8, 0xff, 0xe1, 0x00, 0x06, 0xff, 0xda, 0xff, 0xda,
                   0xff, 0xda, 0x00, 0x03, 0x01, 0x12, 0xff, 0xd9}, 1},
    ScanCountCase{"pairs_after_the_end",
                  {0xff, 0xd8, 0xff, 0xda, 0x00, 0x03, 0x01, 0x12, 0xff, 0xd9,
                   0xff, 0xda, 0x00, 0x03, 0x01, 0xff, 0xda}, 1},
    // Stuffed zeros, restart markers and codes libjpeg reads past stay inside
    // the compressed data; fill bytes may stand before a marker.
    ScanCountCase{"compressed_data_that_looks_like_markers",
                  {0xff, 0xd8, 0xff, 0xda, 0x00, 0x03, 0x01, 0x11, 0xff, 0x00, 0x22, 0xff, 0xd3,
                   0x33, 0xff, 0x7f, 0x00, 0x03, 0xff, 0xff, 0xff, 0xda, 0x00, 0x03, 0x01, 0xff, 0xd9}, 2},
    // A marker's segment hides the pair only as far as its length reaches.
    ScanCountCase{"pair_right_after_an_empty_segment",
                  {0xff, 0xd8, 0xff, 0xfe, 0x00, 0x02, 0xff, 0xda, 0x00, 0x03, 0x01, 0xff, 0xd9}, 1},
    // libjpeg skips only the length of a segment whose length is below 2.
    ScanCountCase{"length_below_two",
                  {0xff, 0xd8, 0xff, 0xe0, 0x00, 0x00, 0xff, 0xda, 0x00, 0x03, 0x01, 0xff, 0xd9}, 1},
    ScanCountCase{"garbage_between_segments",
                  {0xff, 0xd8, 0x12, 0x34, 0xff, 0xda, 0x00, 0x03, 0x01, 0xff, 0xd9}, 1},
    ScanCountCase{"segment_longer_than_the_file",
                  {0xff, 0xd8, 0xff, 0xe1, 0xff, 0xff, 0xff, 0xda, 0x00, 0x03, 0x01}, 0},
    ScanCountCase{"cut_inside_the_scan_header", {0xff, 0xd8, 0xff, 0xda, 0x00}, 1},
    ScanCountCase{"no_end_marker", {0xff, 0xd8, 0xff, 0xda, 0x00, 0x03, 0x01, 0x55}, 1},
    ScanCountCase{"start_of_image_alone", {0xff, 0xd8}, 0}),
    test::ParamName{});

}  // namespace
}  // namespace vignettory
