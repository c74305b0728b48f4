// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/sampler.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vignettory {
namespace {

// The source index under the centre of target pixel t, for n source and m
// target pixels: floor((2t + 1) * n / 2m). Spread evenly; equal sizes map 1:1.
std::int64_t centre_pick(std::int64_t t, std::int64_t n, std::int64_t m) {
    return (2 * t + 1) * n / (2 * m);
}

// The picks of m target pixels from n source pixels, as the source index
// under each target pixel's centre. `reversed`: the target runs through the
// source backwards, and the picks are listed in the source's order, so that
// they still never decrease.
std::vector<std::int64_t> pick_axis(std::int64_t n, int m, bool reversed) {
    std::vector<std::int64_t> picks(static_cast<std::size_t>(m));
    for (int t = 0; t < m; ++t) {
        picks[static_cast<std::size_t>(reversed ? m - 1 - t : t)] =
            reversed ? n - 1 - centre_pick(t, n, m) : centre_pick(t, n, m);
    }
    return picks;
}

}  // namespace

Sampler::Sampler(std::int64_t source_width, std::int64_t source_height, int target_width,
                 int target_height, Mode mode, Orientation orientation)
    : source_width_(source_width),
      source_height_(source_height),
      mode_(mode),
      result_(target_width, target_height, mode == Mode::Pick ? kBlack : kWhite),
      row_buffer_(static_cast<std::size_t>(std::max(target_width, 0))) {
    if (mode_ == Mode::CombineByAnd && orientation != Orientation::Normal) {
        throw std::invalid_argument("combine mode does not turn pictures");
    }
    if (result_.empty()) return;
    // In combine mode a target pixel covers [floor(t n / m), floor((t + 1) n / m));
    // where the axis grows that span can be empty, and the centre pick stands in.
    const auto span_axis = [](std::int64_t n, int m) {
        std::vector<Span> spans(static_cast<std::size_t>(m));
        for (int t = 0; t < m; ++t) {
            Span span{t * n / m, (t + 1) * n / m};
            if (span.begin >= span.end) {
                const std::int64_t pick = centre_pick(t, n, m);
                span = {pick, pick + 1};
            }
            spans[t] = span;
        }
        return spans;
    };
    if (mode_ == Mode::Pick) {
        // A stored row is a turned column when the sides swap, and the other way round.
        const bool swaps = swaps_sides(orientation);
        const int row_count = swaps ? target_width : target_height;
        const int column_count = swaps ? target_height : target_width;
        const bool rows_reversed = reverses_stored_rows(orientation);
        const bool columns_reversed = reverses_stored_columns(orientation);
        picked_rows_ = pick_axis(source_height_, row_count, rows_reversed);
        picked_columns_ = pick_axis(source_width_, column_count, columns_reversed);
        row_buffer_.resize(static_cast<std::size_t>(column_count));
        // Moving along a stored row moves along a turned row, or down a
        // turned column when the sides swap; backwards where reversed.
        const std::ptrdiff_t across = 1;
        const std::ptrdiff_t down = target_width;
        column_step_ = (swaps ? down : across) * (columns_reversed ? -1 : 1);
        row_step_ = (swaps ? across : down) * (rows_reversed ? -1 : 1);
        first_pixel_ = (columns_reversed ? (column_count - 1) * -column_step_ : 0) +
                       (rows_reversed ? (row_count - 1) * -row_step_ : 0);
    } else {
        row_spans_ = span_axis(source_height_, target_height);
        column_spans_ = span_axis(source_width_, target_width);
    }
}

std::int64_t Sampler::next_needed_row(std::int64_t y) const {
    if (result_.empty() || y >= source_height_) return source_height_;
    if (mode_ == Mode::CombineByAnd) return y;  // every source pixel counts
    const auto next = std::lower_bound(picked_rows_.begin(), picked_rows_.end(), y);
    return next == picked_rows_.end() ? source_height_ : *next;
}

std::pair<int, int> Sampler::target_rows_of(std::int64_t y) const {
    if (result_.empty()) return {0, 0};
    if (mode_ == Mode::Pick) {
        const auto range = std::equal_range(picked_rows_.begin(), picked_rows_.end(), y);
        return {static_cast<int>(range.first - picked_rows_.begin()),
                static_cast<int>(range.second - picked_rows_.begin())};
    }
    // Spans never decrease, so the target rows holding y are contiguous.
    const auto first = std::partition_point(row_spans_.begin(), row_spans_.end(),
                                            [y](const Span& s) { return s.end <= y; });
    auto last = first;
    while (last != row_spans_.end() && last->begin <= y) ++last;
    return {static_cast<int>(first - row_spans_.begin()),
            static_cast<int>(last - row_spans_.begin())};
}

void Sampler::combine_into(int target_row, Rgb colour) {
    for (int t = 0; t < result_.width(); ++t) {
        result_.set_pixel(t, target_row, bitwise_and(result_.pixel(t, target_row), colour));
    }
}

void Sampler::place_picked_row(int picked_row) {
    std::uint8_t* pixels = result_.row(0);
    std::ptrdiff_t at = first_pixel_ + picked_row * row_step_;
    for (const Rgb colour : row_buffer_) {
        std::uint8_t* p = pixels + 3 * at;
        p[0] = colour.r;
        p[1] = colour.g;
        p[2] = colour.b;
        at += column_step_;
    }
}

void Sampler::put_uniform_rows(std::int64_t first, std::int64_t last, Rgb colour) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, source_height_);
    if (first >= last || result_.empty()) return;
    if (mode_ == Mode::Pick) {
        std::fill(row_buffer_.begin(), row_buffer_.end(), colour);
        for (std::size_t t = 0; t < picked_rows_.size(); ++t) {
            if (picked_rows_[t] >= first && picked_rows_[t] < last) place_picked_row(static_cast<int>(t));
        }
        return;
    }
    for (int t = 0; t < result_.height(); ++t) {
        if (row_spans_[t].begin < last && row_spans_[t].end > first) combine_into(t, colour);
    }
}

}  // namespace vignettory
