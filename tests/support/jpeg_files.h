// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// JPEG files made at run time, through libjpeg's encoder or its cjpeg tool,
// and rewritten into the hostile shapes the reader must refuse or survive.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <jpeglib.h>

#include "tests/support/byte_files.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory::test {

// A picture given row by row: `channels` 8-bit samples a pixel, and
// `fill_row` writes the width x channels samples of row y, top row first.
struct Samples {
    int width = 0;
    int height = 0;
    int channels = 3;
    std::function<void(int y, std::uint8_t* row)> fill_row;
};

// A picture whose every sample `at` gives.
Samples samples_of(int width, int height, int channels,
                   const std::function<std::uint8_t(int x, int y, int channel)>& at);

// How libjpeg's encoder stores the samples: they come in `given`, are stored
// in `stored` (libjpeg's choice for `given` when empty) at `quality`
// (libjpeg's default when empty).
struct JpegEncoding {
    J_COLOR_SPACE given = JCS_RGB;
    std::optional<J_COLOR_SPACE> stored;
    std::optional<int> quality;
};

// A baseline JPEG through libjpeg's encoder. Its default error handler ends
// the process, which is fine for inputs the caller controls.
Bytes encode_jpeg(const Samples& samples, const JpegEncoding& encoding);

// A full-colour baseline JPEG at quality 90.
Bytes encode_jpeg(int width, int height, const std::function<Rgb(int x, int y)>& colour_at);

Bytes solid_jpeg(int width, int height, Rgb colour);

// Writes `path` with libjpeg's cjpeg tool, given the picture as a binary PGM
// (one channel) or PPM (three) on its input: the picture is never held whole.
// `options` are cjpeg's, as shell words. Throws std::runtime_error when cjpeg
// cannot be run or fails.
void encode_with_cjpeg(const Samples& samples, const std::string& options, const std::string& path);

// A photograph-like picture through cjpeg at quality 90: smooth shading
// under fine noise, so that it compresses about as a photograph does.
void write_synthetic_jpeg(const std::string& path, int width, int height, bool progressive);

// Where the first `marker` at or after `from` stands, found by walking the
// file's segments and skipping the compressed data, so that a byte pair
// inside a table or a scan never counts. Throws std::runtime_error when there
// is none.
std::size_t find_marker(const Bytes& jpeg, std::uint8_t marker, std::size_t from = 2);

// Where the first frame header stands (SOF0 to SOF15 but DHT, JPG and DAC).
std::size_t frame_header_offset(const Bytes& jpeg);

// The same file with other sides in its frame header: the data stay small.
Bytes with_claimed_size(Bytes jpeg, int width, int height);

// The same file with its first scan repeated until it holds `scans` scans:
// each repeat of a progressive file's first scan, which covers every
// component, makes libjpeg walk the whole coefficient buffer once more.
Bytes with_scan_count(const Bytes& jpeg, int scans);

// The same file without its header segments of type `marker` (0xDB for the
// quantisation tables, ...), up to the first start of scan.
Bytes without_jpeg_segments(Bytes jpeg, std::uint8_t marker);

}  // namespace vignettory::test
