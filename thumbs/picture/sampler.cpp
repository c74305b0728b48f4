#include "thumbs/picture/sampler.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace vignettory {
namespace {

// The source index under the centre of target pixel t, for n source and m
// target pixels: floor((2t + 1) * n / 2m). Spread evenly; equal sizes map 1:1.
std::int64_t centre_pick(std::int64_t t, std::int64_t n, std::int64_t m) {
    return (2 * t + 1) * n / (2 * m);
}

}  // namespace

Sampler::Sampler(std::int64_t source_width, std::int64_t source_height, int target_width,
                 int target_height, Mode mode)
    : source_width_(source_width),
      source_height_(source_height),
      mode_(mode),
      result_(target_width, target_height, mode == Mode::Pick ? kBlack : kWhite),
      row_buffer_(static_cast<std::size_t>(std::max(target_width, 0))) {
    if (result_.empty()) return;
    const auto pick_axis = [](std::int64_t n, int m) {
        std::vector<std::int64_t> picks(static_cast<std::size_t>(m));
        for (int t = 0; t < m; ++t) picks[t] = centre_pick(t, n, m);
        return picks;
    };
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
        picked_rows_ = pick_axis(source_height_, target_height);
        picked_columns_ = pick_axis(source_width_, target_width);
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

void Sampler::put_uniform_rows(std::int64_t first, std::int64_t last, Rgb colour) {
    first = std::max<std::int64_t>(first, 0);
    last = std::min(last, source_height_);
    if (first >= last || result_.empty()) return;
    for (int t = 0; t < result_.height(); ++t) {
        if (mode_ == Mode::Pick) {
            if (picked_rows_[t] >= first && picked_rows_[t] < last) {
                for (int x = 0; x < result_.width(); ++x) result_.set_pixel(x, t, colour);
            }
        } else if (row_spans_[t].begin < last && row_spans_[t].end > first) {
            combine_into(t, colour);
        }
    }
}

}  // namespace vignettory
