// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_uncompressed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "thumbs/picture/bmp/bmp_pixel_decoder.h"
#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

// A file that shrinks while it is read leaves zeros, the bytes of a missing
// pixel, instead of stale buffer contents.
void read_or_zeros(const PictureFile& file, std::int64_t offset, std::span<std::uint8_t> out) {
    const std::size_t got = file.read_at(offset, out);
    std::memset(out.data() + got, 0, out.size() - got);
}

// The pixel data for a reader that walks them front to back, held one
// chunk at a time. Chunks start at multiples of the chunk size, so that a walk
// loads each of them once.
class DataWindow {
public:
    DataWindow(const PictureFile& file, std::int64_t data_begin, std::int64_t data_end)
        : file_(file),
          buffer_(static_cast<std::size_t>(std::min(data_end - data_begin, limits::kBmpReadChunk))),
          data_begin_(data_begin),
          data_end_(data_end) {}

    // [offset, offset + count) must lie inside the data.
    const std::uint8_t* at(std::int64_t offset, int count) {
        if (offset < begin_ || offset + count > end_) load_around(offset, count);
        return buffer_.data() + (offset - begin_);
    }

private:
    void load_around(std::int64_t offset, int count) {
        const auto size = static_cast<std::int64_t>(buffer_.size());
        begin_ = data_begin_ + (offset - data_begin_) / size * size;
        if (offset + count > begin_ + size) begin_ = offset;  // a pixel across the chunk border
        end_ = std::min(data_end_, begin_ + size);
        read_or_zeros(file_, begin_, std::span(buffer_).first(static_cast<std::size_t>(end_ - begin_)));
    }

    const PictureFile& file_;
    std::vector<std::uint8_t> buffer_;
    std::int64_t data_begin_;
    std::int64_t data_end_;
    std::int64_t begin_ = 0;
    std::int64_t end_ = 0;
};

// Which of the two indexes the pixels [begin, end) of a two-colour row hold:
// all that the AND of their colours depends on. Tested a byte at a time.
struct IndexesInSpan {
    bool index0 = false;
    bool index1 = false;
};

IndexesInSpan indexes_in_span(DataWindow& window, std::int64_t row_offset, std::int64_t begin,
                              std::int64_t end) {
    IndexesInSpan found;
    const std::int64_t first_byte = begin / 8;
    const std::int64_t last_byte = (end - 1) / 8;
    for (std::int64_t byte = first_byte; byte <= last_byte && !(found.index0 && found.index1); ++byte) {
        // Pixel p of a byte is its bit 7 - p.
        const int first_pixel = byte == first_byte ? static_cast<int>(begin % 8) : 0;
        const int last_pixel = byte == last_byte ? static_cast<int>((end - 1) % 8) : 7;
        const auto in_span = static_cast<std::uint8_t>((0xFF >> first_pixel) & (0xFF << (7 - last_pixel)));
        const std::uint8_t bits = *window.at(row_offset + byte, 1);
        found.index1 = found.index1 || (bits & in_span) != 0;
        found.index0 = found.index0 || (~bits & in_span) != 0;
    }
    return found;
}

// Picture rows [first, last).
struct RowRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
};

std::int64_t picture_row(const BmpLayout& layout, std::int64_t stored_row) {
    return layout.top_down ? stored_row : layout.height - 1 - stored_row;
}

RowRange picture_rows(const BmpLayout& layout, std::int64_t first_stored, std::int64_t last_stored) {
    if (first_stored >= last_stored) return {};
    if (layout.top_down) return {first_stored, last_stored};
    return {layout.height - last_stored, layout.height - first_stored};
}

// The stored rows the data hold whole, and the bytes they hold of the row
// after them.
struct RowsWithData {
    std::int64_t full = 0;
    std::int64_t partial_bytes = 0;

    std::int64_t count() const { return full + (partial_bytes > 0 ? 1 : 0); }
};

RowsWithData rows_with_data(const BmpLayout& layout) {
    const std::int64_t data_bytes = layout.pixels_end - layout.pixels_begin;
    RowsWithData rows;
    rows.full = std::min(layout.height, data_bytes / layout.row_length);
    rows.partial_bytes = rows.full < layout.height ? data_bytes % layout.row_length : 0;
    return rows;
}

std::int64_t present_columns(const BmpLayout& layout, std::int64_t present_bytes) {
    return std::min(layout.width, present_bytes * 8 / layout.bits_per_pixel);
}

// Calls read_row(stored_row, present_bytes) for every stored row that the
// sampler needs, in the order they are read.
template <class ReadRow>
void for_each_needed_row(const BmpLayout& layout, const Sampler& sampler, const RowsWithData& rows,
                         ReadRow&& read_row) {
    if (sampler.mode() == Sampler::Mode::CombineByAnd) {
        // Every row counts: walk them in file order.
        for (std::int64_t stored_row = 0; stored_row < rows.full; ++stored_row) {
            read_row(stored_row, layout.row_length);
        }
    } else {
        const RowRange full = picture_rows(layout, 0, rows.full);
        for (std::int64_t y = sampler.next_needed_row(full.first); y < full.last;
             y = sampler.next_needed_row(y + 1)) {
            read_row(picture_row(layout, y), layout.row_length);
        }
    }
    if (rows.partial_bytes > 0 && sampler.needs_row(picture_row(layout, rows.full))) {
        read_row(rows.full, rows.partial_bytes);
    }
}

// Groups the picked columns below `present` into as few reads as their
// spread allows, each at most `chunk` bytes long: a narrow row is one read, a
// huge one about a read per column, never the bytes between far-apart
// columns. Calls read(begin, end, first, last) for each group of the picked
// columns [first, last), with [begin, end) the bytes of the row it reads.
template <class Read>
void for_each_column_read(const std::vector<std::int64_t>& picked, std::int64_t present,
                          const BmpPixelDecoder& decoder, std::int64_t chunk, Read&& read) {
    const auto column_end = [&](std::size_t t) { return decoder.first_byte(picked[t]) + decoder.byte_count(); };
    std::size_t t = 0;
    while (t < picked.size() && picked[t] < present) {
        const std::int64_t begin = decoder.first_byte(picked[t]);
        std::size_t group_end = t + 1;
        while (group_end < picked.size() && picked[group_end] < present && column_end(group_end) - begin <= chunk) {
            ++group_end;
        }
        read(begin, column_end(group_end - 1), t, group_end);
        t = group_end;
    }
}

std::int64_t pick_chunk(const BmpLayout& layout) { return std::min(layout.row_length, limits::kBmpReadChunk); }

class UncompressedSampling {
public:
    UncompressedSampling(const PictureFile& file, const BmpLayout& layout, Sampler& sampler)
        : file_(file),
          layout_(layout),
          sampler_(sampler),
          decoder_(layout),
          picked_colours_(sampler.picked_columns().size()) {
        if (sampler.mode() == Sampler::Mode::CombineByAnd) {
            window_.emplace(file, layout.pixels_begin, layout.pixels_end);
        } else {
            buffer_.resize(static_cast<std::size_t>(pick_chunk(layout)));
        }
    }

    void run();

private:
    void put_stored_row(std::int64_t stored_row, std::int64_t present_bytes);
    void put_picked_columns(std::int64_t y, std::int64_t row_offset, std::int64_t present_columns);
    void read_picked_colours(std::int64_t row_offset, std::int64_t present_columns);
    void put_two_colour_spans(std::int64_t y, std::int64_t row_offset, std::int64_t present_columns);

    const PictureFile& file_;
    const BmpLayout& layout_;
    Sampler& sampler_;
    BmpPixelDecoder decoder_;
    std::vector<Rgb> picked_colours_;   // pick mode: one per picked column
    std::vector<std::uint8_t> buffer_;  // pick mode: reused by every row
    std::optional<DataWindow> window_;  // combine mode: walks every row
};

void UncompressedSampling::run() {
    const RowsWithData rows = rows_with_data(layout_);
    const RowRange missing = picture_rows(layout_, rows.count(), layout_.height);
    sampler_.put_uniform_rows(missing.first, missing.last, layout_.missing_colour());
    for_each_needed_row(layout_, sampler_, rows, [this](std::int64_t stored_row, std::int64_t present_bytes) {
        put_stored_row(stored_row, present_bytes);
    });
}

void UncompressedSampling::put_stored_row(std::int64_t stored_row, std::int64_t present_bytes) {
    const std::int64_t y = picture_row(layout_, stored_row);
    const std::int64_t row_offset = layout_.pixels_begin + stored_row * layout_.row_length;
    const std::int64_t present = present_columns(layout_, present_bytes);
    if (sampler_.mode() == Sampler::Mode::CombineByAnd) {
        put_two_colour_spans(y, row_offset, present);
    } else {
        put_picked_columns(y, row_offset, present);
    }
}

void UncompressedSampling::put_picked_columns(std::int64_t y, std::int64_t row_offset,
                                              std::int64_t present_columns) {
    read_picked_colours(row_offset, present_columns);
    const std::vector<std::int64_t>& picked = sampler_.picked_columns();
    const auto colour_of = [&](std::int64_t x) {
        const auto t = std::lower_bound(picked.begin(), picked.end(), x) - picked.begin();
        return picked_colours_[static_cast<std::size_t>(t)];
    };
    sampler_.put_row(y, colour_of, present_columns, layout_.missing_colour());
}

void UncompressedSampling::read_picked_colours(std::int64_t row_offset, std::int64_t present_columns) {
    const std::vector<std::int64_t>& picked = sampler_.picked_columns();
    const auto read = [&](std::int64_t begin, std::int64_t end, std::size_t first, std::size_t last) {
        read_or_zeros(file_, row_offset + begin, std::span(buffer_).first(static_cast<std::size_t>(end - begin)));
        for (std::size_t t = first; t < last; ++t) {
            const std::uint8_t* bytes = buffer_.data() + (decoder_.first_byte(picked[t]) - begin);
            picked_colours_[t] = decoder_.colour(bytes, picked[t]);
        }
    };
    for_each_column_read(picked, present_columns, decoder_, static_cast<std::int64_t>(buffer_.size()), read);
}

void UncompressedSampling::put_two_colour_spans(std::int64_t y, std::int64_t row_offset,
                                                std::int64_t present_columns) {
    if (layout_.bits_per_pixel != 1) throw std::logic_error("only two-colour rows are combined");
    const Rgb index0 = layout_.palette[0];
    const Rgb index1 = layout_.palette[1];
    const auto span_and = [&](std::int64_t begin, std::int64_t end) {
        const IndexesInSpan found = indexes_in_span(*window_, row_offset, begin, end);
        Rgb colour = kWhite;
        if (found.index0) colour = bitwise_and(colour, index0);
        if (found.index1) colour = bitwise_and(colour, index1);
        return colour;
    };
    sampler_.put_row_spans(y, span_and, present_columns, layout_.missing_colour());
}

}  // namespace

void sample_uncompressed_bmp(const PictureFile& file, const BmpLayout& layout, Sampler& sampler) {
    UncompressedSampling(file, layout, sampler).run();
}

void plan_uncompressed_bmp(const BmpLayout& layout, const Sampler& sampler, ReadPlan& plan) {
    if (sampler.mode() == Sampler::Mode::CombineByAnd) {
        // The window over the data walks all of them.
        plan.add(layout.pixels_begin, layout.pixels_end);
        return;
    }
    const BmpPixelDecoder decoder(layout);
    const auto plan_row = [&](std::int64_t stored_row, std::int64_t present_bytes) {
        const std::int64_t row_offset = layout.pixels_begin + stored_row * layout.row_length;
        for_each_column_read(sampler.picked_columns(), present_columns(layout, present_bytes), decoder,
                             pick_chunk(layout), [&](std::int64_t begin, std::int64_t end, std::size_t, std::size_t) {
                                 plan.add(row_offset + begin, row_offset + end);
                             });
    };
    for_each_needed_row(layout, sampler, rows_with_data(layout), plan_row);
}

}  // namespace vignettory
