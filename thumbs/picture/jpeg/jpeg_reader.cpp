// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/jpeg_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/jpeg/jpeg_decoder.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/pixels/orientation.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_buffers.h"
#include "thumbs/picture/pixels/sampler.h"

namespace vignettory {
namespace {

// The whole file in memory, in a buffer reserved under the picture's terms
// and held for as long as the picture is decoded.
class WholeFile {
public:
    WholeFile(const std::string& path, DecodingTerms& terms) {
        const PictureFile file(path);
        if (file.size() > limits::kMaxJpegFileBytes) throw LoadError("JPEG file too large");
        terms.reserve(file.size());
        buffer_.emplace(static_cast<std::size_t>(file.size()));
        bytes_ = std::span<const std::uint8_t>(buffer_->bytes()).first(file.read_at(0, buffer_->bytes()));
        if (bytes_.empty()) throw LoadError("empty JPEG file");
        identity_ = file.identity();
    }
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    std::span<const std::uint8_t> bytes() const { return bytes_; }
    const FileIdentity& identity() const { return identity_; }

private:
    std::optional<ReadBuffer> buffer_;
    std::span<const std::uint8_t> bytes_;
    FileIdentity identity_;
};

// One channel of inverted CMYK (0 is full ink) under black: a x k / 255,
// rounded, the way libjpeg's own tools show such files.
std::uint8_t under_black(std::uint8_t ink, std::uint8_t black) {
    return static_cast<std::uint8_t>((2 * ink * black + 255) / 510);
}

void put_decoded_row(Sampler& sampler, std::int64_t y, const JpegDecoder& decoder,
                     const std::uint8_t* row) {
    switch (decoder.row_kind()) {
    case JpegRow::Rgb:
        sampler.put_row(y, [row](std::int64_t x) {
            const std::uint8_t* p = row + 3 * x;
            return Rgb{p[0], p[1], p[2]};
        });
        break;
    case JpegRow::GreyIndex:
        sampler.put_row(y, [row, levels = decoder.grey_levels()](std::int64_t x) {
            const std::uint8_t grey = levels[row[x]];
            return Rgb{grey, grey, grey};
        });
        break;
    case JpegRow::InvertedCmyk:
        sampler.put_row(y, [row](std::int64_t x) {
            const std::uint8_t* p = row + 4 * x;
            return Rgb{under_black(p[0], p[3]), under_black(p[1], p[3]), under_black(p[2], p[3])};
        });
        break;
    }
}

// Brings the decoder to row `target` without decoding the rows before it.
void skip_to(JpegDecoder& decoder, std::int64_t target, std::span<std::uint8_t> scratch) {
    const int alignment = decoder.skip_alignment();
    while (decoder.next_row() < target && decoder.next_row() % alignment != 0) {
        decoder.read_row(scratch);
    }
    decoder.skip_rows(target - decoder.next_row());
}

// Decodes the rows the sampler needs into one reused row buffer. The last row
// is always read, so that libjpeg goes through the whole picture's data and a
// fatal error anywhere in it fails the load, as it does for a full decode.
void stream_rows(JpegDecoder& decoder, Sampler& sampler, const DecodingTerms& terms) {
    std::vector<std::uint8_t> row(decoder.row_bytes());
    const bool may_skip = decoder.skips_rows_exactly();
    const std::int64_t last_row = decoder.height() - 1;
    while (decoder.next_row() <= last_row) {
        terms.check_wanted();
        if (may_skip) {
            skip_to(decoder, std::min(sampler.next_needed_row(decoder.next_row()), last_row), row);
        }
        const std::int64_t y = decoder.next_row();
        decoder.read_row(row);
        if (sampler.needs_row(y)) put_decoded_row(sampler, y, decoder, row.data());
    }
}

}  // namespace

ScaledPicture read_jpeg_scaled(const std::string& path, int edge, DecodingTerms& terms) {
    limits::check_edge(edge);
    const WholeFile file(path, terms);
    JpegDecoder decoder(file.bytes(), terms);

    // The picture as it is meant to be seen: turned as its Exif data say.
    const Orientation orientation = decoder.orientation();
    const bool swaps = swaps_sides(orientation);
    ScaledPicture result;
    result.source_identity = file.identity();
    result.source_width = swaps ? decoder.height() : decoder.width();
    result.source_height = swaps ? decoder.width() : decoder.height();
    result.fit = fit_to_square(result.source_width, result.source_height, edge);

    // Decoded also when a side fits to 0 and no row will be picked: a file
    // that libjpeg cannot decode fails the load whatever the edge.
    terms.reserve(decoder.working_memory() + result.fit.width * result.fit.height * std::int64_t{sizeof(Rgb)});
    decoder.start();
    Sampler sampler(decoder.width(), decoder.height(), result.fit.width, result.fit.height,
                    Sampler::Mode::Pick, orientation);
    stream_rows(decoder, sampler, terms);
    decoder.finish();
    result.picture = sampler.take();
    return result;
}

}  // namespace vignettory
