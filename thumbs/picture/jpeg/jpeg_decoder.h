// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One libjpeg decompressor over a file's bytes in memory, with this program's
// decoding settings. libjpeg's fatal errors become LoadError, its warnings are
// dropped, and the decompressor is destroyed however the decoder goes away.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/pixels/orientation.h"

namespace vignettory {

struct JpegSession;  // the libjpeg state, kept out of this header

// What one decoded row holds, per pixel.
enum class JpegRow {
    Rgb,           // red, green, blue
    GreyIndex,     // an index into grey_levels(): greys quantised with dithering
    InvertedCmyk,  // cyan, magenta, yellow, black, stored inverted (0 is full ink)
};

class JpegDecoder {
public:
    // Reads the header (an image required) from `bytes`, which must outlive
    // the decoder, as must `terms`. Throws LoadError when libjpeg rejects it;
    // any later step throws DecodeNotWanted once the terms abandon the picture.
    explicit JpegDecoder(std::span<const std::uint8_t> bytes, const DecodingTerms& terms = unbounded_terms());
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The memory libjpeg will take to decode the picture, reckoned from the
    // header: the whole picture's coefficients for a file of several scans,
    // and its rows.
    std::int64_t working_memory() const;

    std::int64_t width() const;
    std::int64_t height() const;
    // The Orientation tag of the first APP1 segment that holds Exif data
    // before the first scan; Orientation::Normal when there is none.
    Orientation orientation() const;

    // Starts decoding at full size. Throws LoadError for a file with neither
    // one, three nor four components, for one whose scans would cost more
    // work than limits::kMaxJpegScanBlocks allows, or when libjpeg gives up.
    void start();

    // After start():
    JpegRow row_kind() const { return row_kind_; }
    std::size_t row_bytes() const;
    const std::uint8_t* grey_levels() const;  // GreyIndex only: index -> grey
    // Whether rows after a skip are the very rows a full decode gives, as
    // long as every skip starts on a multiple of skip_alignment().
    bool skips_rows_exactly() const;
    int skip_alignment() const;
    // The next row read_row() delivers, or height() when all were delivered.
    std::int64_t next_row() const;

    void read_row(std::span<std::uint8_t> row);
    void skip_rows(std::int64_t count);
    // Reads what follows the last row up to the end of the picture, where a
    // fatal error still fails the load. Every row must have been delivered.
    void finish();

private:
    std::unique_ptr<JpegSession> session_;
    std::span<const std::uint8_t> bytes_;
    JpegRow row_kind_ = JpegRow::Rgb;
};

}  // namespace vignettory
