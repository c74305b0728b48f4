// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Scales a picture while a decoder streams it row by row, so that the
// full-size picture is never held in memory. The result is the same as
// scaling a full decode.
//
// Pick mode: every target pixel takes the colour of one source pixel; the
// picked rows and columns are spread evenly (the centre of each target pixel,
// mapped back onto the source). Shrinking drops rows and columns, growing
// repeats them, nothing is averaged.
//
// Combine mode, for two-colour sources that shrink: a target pixel is the
// bitwise AND of every source pixel that falls on it, so black wins over
// white and one-pixel lines survive.
//
// In pick mode the result can be the source turned (an Exif orientation):
// the rows and columns picked from the turned picture are mapped back onto
// columns and rows of the stored one, so the source still streams row by row
// as it is stored; a stored row then gives a column of the result when the
// turn swaps the sides.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "thumbs/picture/pixels/orientation.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

class Sampler {
public:
    enum class Mode { Pick, CombineByAnd };

    // Source sides within 1..limits::kMaxPictureSide, target sides 0..limits::kMaxEdge.
    // The target is the source turned as `orientation` says, then scaled, so
    // its sides are those of the turned picture fitted. Only pick mode turns:
    // combine mode throws std::invalid_argument for any orientation but Normal.
    Sampler(std::int64_t source_width, std::int64_t source_height,
            int target_width, int target_height, Mode mode,
            Orientation orientation = Orientation::Normal);

    Mode mode() const { return mode_; }

    // The first source row at or after `y` that the result needs, or
    // the source's height when there is none: a decoder may skip the rows between.
    std::int64_t next_needed_row(std::int64_t y) const;
    bool needs_row(std::int64_t y) const { return next_needed_row(y) == y; }

    // The source columns that pick mode reads, in order: one per target
    // column, or per target row when the orientation swaps the sides.
    const std::vector<std::int64_t>& picked_columns() const { return picked_columns_; }

    // Takes source row `y`. `pixel_at(x)` gives the colour of column x for
    // x < present_columns; the columns from present_columns on have the colour
    // `missing` (a file that ends inside the row). In pick mode it is called
    // only for the picked columns.
    template <class PixelAt>
    void put_row(std::int64_t y, PixelAt&& pixel_at, std::int64_t present_columns, Rgb missing);

    template <class PixelAt>
    void put_row(std::int64_t y, PixelAt&& pixel_at) {
        put_row(y, pixel_at, source_width_, kBlack);
    }

    // Combine mode only: takes source row `y` through `span_and(begin, end)`,
    // the AND of the colours of columns [begin, end), all below
    // present_columns, so that a decoder can combine many pixels at once.
    template <class SpanAnd>
    void put_row_spans(std::int64_t y, SpanAnd&& span_and, std::int64_t present_columns, Rgb missing);

    // Source rows first..last-1 all of one colour: what a file that ends early
    // leaves. Costs one pass over the target rows they reach, whatever their count.
    void put_uniform_rows(std::int64_t first, std::int64_t last, Rgb colour);

    // The scaled picture. Rows the decoder never delivered stay black in pick
    // mode and white in combine mode: decoders deliver every needed row.
    Picture take() { return std::move(result_); }

private:
    // Source span [begin, end) that falls on one target pixel in combine mode.
    struct Span {
        std::int64_t begin;
        std::int64_t end;
    };

    // Picked rows (pick) or target rows whose span (combine) holds `y`: [first, last).
    std::pair<int, int> target_rows_of(std::int64_t y) const;
    void combine_into(int target_row, Rgb colour);
    // Pick mode: row_buffer_, the picked columns of picked row `picked_row`,
    // into the result where the turn puts them.
    void place_picked_row(int picked_row);

    std::int64_t source_width_;
    std::int64_t source_height_;
    Mode mode_;
    Picture result_;
    std::vector<std::int64_t> picked_rows_;     // pick mode, non-decreasing
    std::vector<std::int64_t> picked_columns_;  // pick mode, non-decreasing
    std::vector<Span> row_spans_;               // combine mode
    std::vector<Span> column_spans_;            // combine mode
    std::vector<Rgb> row_buffer_;               // one picked or target row, reused
    // Pick mode: the pixel of picked column i in picked row j goes to pixel
    // first_pixel_ + i * column_step_ + j * row_step_ of the result, counted
    // row by row from the top left.
    std::ptrdiff_t first_pixel_ = 0;
    std::ptrdiff_t column_step_ = 1;
    std::ptrdiff_t row_step_ = 0;
};

template <class PixelAt>
void Sampler::put_row(std::int64_t y, PixelAt&& pixel_at, std::int64_t present_columns, Rgb missing) {
    if (mode_ == Mode::CombineByAnd) {
        const auto span_and = [&pixel_at](std::int64_t begin, std::int64_t end) {
            Rgb colour = kWhite;
            for (std::int64_t x = begin; x < end; ++x) colour = bitwise_and(colour, pixel_at(x));
            return colour;
        };
        put_row_spans(y, span_and, present_columns, missing);
        return;
    }
    const auto [first, last] = target_rows_of(y);
    if (first >= last) return;
    for (std::size_t t = 0; t < picked_columns_.size(); ++t) {
        const std::int64_t x = picked_columns_[t];
        row_buffer_[t] = x < present_columns ? pixel_at(x) : missing;
    }
    for (int picked_row = first; picked_row < last; ++picked_row) place_picked_row(picked_row);
}

template <class SpanAnd>
void Sampler::put_row_spans(std::int64_t y, SpanAnd&& span_and, std::int64_t present_columns, Rgb missing) {
    if (mode_ != Mode::CombineByAnd) throw std::logic_error("spans are combined only in combine mode");
    const auto [first, last] = target_rows_of(y);
    if (first >= last) return;
    const int width = result_.width();
    for (int t = 0; t < width; ++t) {
        const Span span = column_spans_[t];
        const std::int64_t present_end = span.end < present_columns ? span.end : present_columns;
        Rgb colour = span.begin < present_end ? span_and(span.begin, present_end) : kWhite;
        if (span.end > present_columns) colour = bitwise_and(colour, missing);
        row_buffer_[t] = colour;
    }
    for (int target_row = first; target_row < last; ++target_row) {
        for (int t = 0; t < width; ++t) {
            result_.set_pixel(t, target_row, bitwise_and(result_.pixel(t, target_row), row_buffer_[t]));
        }
    }
}

}  // namespace vignettory
