/*
 * Feeds uncompressed pixels to a Sampler one stored row at a time. run() splits the rows into
 * those the data hold whole, at most one cut short, and the missing ones, which get a uniform
 * colour without a read. put_stored_row() finds the row's picture position and file offset, then
 * either fetches the picked columns or walks the row through a RowWindow. Both ways reuse one
 * buffer of at most kBmpReadChunk bytes, so a pointer into it holds only until the next read.
 */
#include "thumbs/picture/bmp_uncompressed.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "thumbs/picture/bmp_pixel_decoder.h"
#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

// A file that shrinks while it is read leaves zeros, the bytes of a missing
// pixel, instead of stale buffer contents.
void read_or_zeros(const PictureFile& file, std::int64_t offset, std::span<std::uint8_t> out) {
    const std::size_t got = file.read_at(offset, out);
    std::memset(out.data() + got, 0, out.size() - got);
}

// The bytes of one row for a reader that walks it from left to right, held
// one chunk at a time.
class RowWindow {
public:
    RowWindow(const PictureFile& file, std::vector<std::uint8_t>& buffer, std::int64_t row_offset,
              std::int64_t row_bytes)
        : file_(file), buffer_(buffer), row_offset_(row_offset), row_bytes_(row_bytes) {}

    // [byte, byte + count) must lie inside the row.
    const std::uint8_t* at(std::int64_t byte, int count) {
        // A byte left of the window reloads as well, so walking backwards works but costs extra
        // reads. The pointer returned is good until the next call.
        if (byte < begin_ || byte + count > end_) load_from(byte);
        return buffer_.data() + (byte - begin_);
    }

private:
    void load_from(std::int64_t byte) {
        // Starting the window at the requested byte keeps a pixel whole even where the previous
        // window ended in its middle.
        begin_ = byte;
        end_ = std::min(row_bytes_, byte + static_cast<std::int64_t>(buffer_.size()));
        read_or_zeros(file_, row_offset_ + begin_,
                      std::span(buffer_).first(static_cast<std::size_t>(end_ - begin_)));
    }

    const PictureFile& file_;
    std::vector<std::uint8_t>& buffer_;
    std::int64_t row_offset_;
    std::int64_t row_bytes_;
    // An empty range, so the first at() always loads.
    std::int64_t begin_ = 0;
    std::int64_t end_ = 0;
};

// Picture rows [first, last).
struct RowRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

class UncompressedSampling {
public:
    UncompressedSampling(const PictureFile& file, const BmpLayout& layout, Sampler& sampler)
        : file_(file),
          layout_(layout),
          sampler_(sampler),
          decoder_(layout),
          buffer_(static_cast<std::size_t>(std::min(layout.row_length, limits::kBmpReadChunk))),
          picked_colours_(sampler.picked_columns().size()) {}

    void run();

private:
    // Its own inverse, which lets run() also use it to turn a picture row back into a stored one:
    // with height 10, bottom-up, 0 gives 9 and 9 gives 0.
    std::int64_t picture_row(std::int64_t stored_row) const {
        return layout_.top_down ? stored_row : layout_.height - 1 - stored_row;
    }
    RowRange picture_rows(std::int64_t first_stored, std::int64_t last_stored) const {
        if (first_stored >= last_stored) return {};
        if (layout_.top_down) return {first_stored, last_stored};
        // Flipping a half-open range swaps its ends: with height 10, stored rows [7, 10) are
        // picture rows [0, 3).
        return {layout_.height - last_stored, layout_.height - first_stored};
    }

    void put_stored_row(std::int64_t stored_row, std::int64_t present_bytes);
    void put_picked_columns(std::int64_t y, std::int64_t row_offset, std::int64_t present_columns);
    void put_every_column(std::int64_t y, std::int64_t row_offset, std::int64_t present_bytes,
                          std::int64_t present_columns);

    const PictureFile& file_;
    const BmpLayout& layout_;
    Sampler& sampler_;
    BmpPixelDecoder decoder_;
    std::vector<std::uint8_t> buffer_;  // reused by every row
    std::vector<Rgb> picked_colours_;   // one per picked column
};

void UncompressedSampling::run() {
    const std::int64_t data_bytes = layout_.pixels_end - layout_.pixels_begin;
    // With 12-byte rows, height 10 and 100 bytes of data, 8 rows are full, the ninth has 4 bytes
    // and the tenth is missing. Bytes after the last row are ignored.
    const std::int64_t full_rows = std::min(layout_.height, data_bytes / layout_.row_length);
    const std::int64_t partial_bytes = full_rows < layout_.height ? data_bytes % layout_.row_length : 0;
    const std::int64_t rows_with_data = full_rows + (partial_bytes > 0 ? 1 : 0);

    const RowRange missing = picture_rows(rows_with_data, layout_.height);
    sampler_.put_uniform_rows(missing.first, missing.last, layout_.missing_colour());

    const RowRange full = picture_rows(0, full_rows);
    // Goes in picture order, so a bottom-up file is read from higher offsets to lower ones.
    for (std::int64_t y = sampler_.next_needed_row(full.first); y < full.last;
         y = sampler_.next_needed_row(y + 1)) {
        put_stored_row(picture_row(y), layout_.row_length);
    }
    if (partial_bytes > 0 && sampler_.needs_row(picture_row(full_rows))) {
        put_stored_row(full_rows, partial_bytes);
    }
}

void UncompressedSampling::put_stored_row(std::int64_t stored_row, std::int64_t present_bytes) {
    const std::int64_t y = picture_row(stored_row);
    const std::int64_t row_offset = layout_.pixels_begin + stored_row * layout_.row_length;
    // Only whole pixels count: 10 bytes at 24 bits per pixel hold 3. The width caps the result
    // because padding could pass for pixels: 3 such pixels in a 12-byte row would count as 4.
    const std::int64_t present_columns =
        std::min(layout_.width, present_bytes * 8 / layout_.bits_per_pixel);
    if (sampler_.mode() == Sampler::Mode::CombineByAnd) {
        put_every_column(y, row_offset, present_bytes, present_columns);
    } else {
        put_picked_columns(y, row_offset, present_columns);
    }
}

// Reads the picked columns in as few reads as their spread allows, each at
// most one chunk long: a narrow row is one read, a huge one a read per
// column, never the bytes between far-apart columns.
void UncompressedSampling::put_picked_columns(std::int64_t y, std::int64_t row_offset,
                                              std::int64_t present_columns) {
    // The columns must be in ascending order: both loops stop at the first one past the present
    // pixels, and the binary search below depends on it.
    const std::vector<std::int64_t>& picked = sampler_.picked_columns();
    const auto chunk = static_cast<std::int64_t>(buffer_.size());
    std::size_t t = 0;
    while (t < picked.size() && picked[t] < present_columns) {
        const std::int64_t begin = decoder_.first_byte(picked[t]);
        std::int64_t end = begin;
        std::size_t group_end = t;
        while (group_end < picked.size() && picked[group_end] < present_columns) {
            const std::int64_t column_end = decoder_.first_byte(picked[group_end]) + decoder_.byte_count();
            // With 3-byte pixels, a chunk of 300 and columns 0, 50 and 100, the group ends at byte
            // 153, as column 100 would stretch it to 303. A single pixel must fit in the chunk,
            // since t moves on only past columns the group took.
            if (column_end - begin > chunk) break;
            end = column_end;
            ++group_end;
        }
        read_or_zeros(file_, row_offset + begin,
                      std::span(buffer_).first(static_cast<std::size_t>(end - begin)));
        for (; t < group_end; ++t) {
            picked_colours_[t] =
                decoder_.colour(buffer_.data() + (decoder_.first_byte(picked[t]) - begin), picked[t]);
        }
    }
    const auto colour_of = [&](std::int64_t x) {
        // Finds the colour's index from the column number, which is right only for a column that
        // was picked.
        return picked_colours_[static_cast<std::size_t>(std::lower_bound(picked.begin(), picked.end(), x) -
                                                        picked.begin())];
    };
    sampler_.put_row(y, colour_of, present_columns, layout_.missing_colour());
}

void UncompressedSampling::put_every_column(std::int64_t y, std::int64_t row_offset,
                                            std::int64_t present_bytes, std::int64_t present_columns) {
    // Made anew for each row, because the shared buffer still holds bytes of the row before.
    RowWindow window(file_, buffer_, row_offset, present_bytes);
    const auto colour_of = [&](std::int64_t x) {
        const std::int64_t byte = decoder_.first_byte(x);
        // The column goes along with the bytes because pixels of fewer than 8 bits share a byte.
        return decoder_.colour(window.at(byte, decoder_.byte_count()), x);
    };
    sampler_.put_row(y, colour_of, present_columns, layout_.missing_colour());
}

}  // namespace

void sample_uncompressed_bmp(const PictureFile& file, const BmpLayout& layout, Sampler& sampler) {
    UncompressedSampling(file, layout, sampler).run();
}

}  // namespace vignettory
