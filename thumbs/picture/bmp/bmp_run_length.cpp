// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_run_length.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "thumbs/picture/limits.h"

namespace vignettory {
namespace {

// The pixel data read front to back, one chunk at a time.
class ByteStream {
public:
    ByteStream(const PictureFile& file, std::int64_t begin, std::int64_t end)
        : file_(file),
          next_offset_(begin),
          end_(end),
          buffer_(static_cast<std::size_t>(std::clamp<std::int64_t>(end - begin, 0, limits::kBmpReadChunk))) {}

    // False where the data end (or the file was cut meanwhile).
    bool next(std::uint8_t& byte) {
        if (position_ == filled_ && !refill()) return false;
        byte = buffer_[position_++];
        return true;
    }

private:
    bool refill() {
        const std::int64_t wanted = std::min<std::int64_t>(end_ - next_offset_, static_cast<std::int64_t>(buffer_.size()));
        if (wanted <= 0) return false;
        filled_ = file_.read_at(next_offset_, std::span(buffer_).first(static_cast<std::size_t>(wanted)));
        position_ = 0;
        next_offset_ += static_cast<std::int64_t>(filled_);
        if (filled_ == 0) end_ = next_offset_;
        return filled_ > 0;
    }

    const PictureFile& file_;
    std::int64_t next_offset_;
    std::int64_t end_;
    std::vector<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
};

// The escape codes that follow a zero count.
enum Escape : std::uint8_t { kEndOfLine = 0, kEndOfPicture = 1, kDelta = 2 };

class RunLengthSampling {
public:
    RunLengthSampling(const PictureFile& file, const BmpLayout& layout, Sampler& sampler)
        : layout_(layout),
          sampler_(sampler),
          picked_(sampler.picked_columns()),
          stream_(file, layout.pixels_begin, layout.pixels_end),
          colours_(picked_.size()),
          nibbles_(layout.compression == BmpCompression::Rle4) {}

    void run();

private:
    // Stored rows count from the bottom of the picture.
    std::int64_t picture_row(std::int64_t stored_row) const { return layout_.height - 1 - stored_row; }

    bool decode_next_code();  // false at the end of the picture or of the data
    void start_row();
    void finish_row();
    void move_to(std::int64_t stored_row, std::int64_t x);
    void put_untouched_rows(std::int64_t first_stored, std::int64_t last_stored);
    void paint_run(int count, std::uint8_t value);
    bool paint_literal(int count);

    std::uint8_t index_of(std::uint8_t value, std::int64_t pixel) const {
        if (!nibbles_) return value;
        return pixel % 2 == 0 ? value >> 4 : value & 0x0F;  // first pixel in the high nibble
    }
    // The first picked column at or right of x.
    std::size_t first_picked_from(std::int64_t x) const {
        return static_cast<std::size_t>(std::lower_bound(picked_.begin(), picked_.end(), x) - picked_.begin());
    }

    const BmpLayout& layout_;
    Sampler& sampler_;
    const std::vector<std::int64_t>& picked_;
    ByteStream stream_;
    std::vector<Rgb> colours_;  // the current row's picked columns
    bool nibbles_;
    std::int64_t row_ = 0;  // the stored row being decoded
    std::int64_t x_ = 0;    // where its next pixel goes; may lie past the right edge
    bool row_needed_ = false;
};

void RunLengthSampling::run() {
    start_row();
    while (row_ < layout_.height && decode_next_code()) {
    }
    if (row_ < layout_.height) {
        finish_row();
        put_untouched_rows(row_ + 1, layout_.height);
    }
}

bool RunLengthSampling::decode_next_code() {
    std::uint8_t count = 0;
    std::uint8_t value = 0;
    if (!stream_.next(count) || !stream_.next(value)) return false;
    if (count > 0) {
        paint_run(count, value);
        return true;
    }
    switch (value) {
        case kEndOfLine: move_to(row_ + 1, 0); return true;
        case kEndOfPicture: return false;
        case kDelta: {
            std::uint8_t right = 0;
            std::uint8_t up = 0;
            if (!stream_.next(right) || !stream_.next(up)) return false;
            move_to(row_ + up, x_ + right);
            return true;
        }
        default: return paint_literal(value);
    }
}

void RunLengthSampling::start_row() {
    row_needed_ = sampler_.needs_row(picture_row(row_));
    if (row_needed_) std::fill(colours_.begin(), colours_.end(), layout_.missing_colour());
}

void RunLengthSampling::finish_row() {
    if (!row_needed_) return;
    const auto colour_of = [this](std::int64_t x) { return colours_[first_picked_from(x)]; };
    sampler_.put_row(picture_row(row_), colour_of);
}

void RunLengthSampling::move_to(std::int64_t stored_row, std::int64_t x) {
    if (stored_row != row_) {
        finish_row();
        put_untouched_rows(row_ + 1, std::min(stored_row, layout_.height));
        row_ = stored_row;
        if (row_ < layout_.height) start_row();
    }
    x_ = x;
}

// Each needed row is put once, so the total stays within the thumbnail's
// rows however many rows the codes skip, and however often.
void RunLengthSampling::put_untouched_rows(std::int64_t first_stored, std::int64_t last_stored) {
    if (first_stored >= last_stored) return;
    const std::int64_t last_y = picture_row(first_stored) + 1;
    const Rgb missing = layout_.missing_colour();
    const auto never_read = [missing](std::int64_t) { return missing; };
    for (std::int64_t y = sampler_.next_needed_row(picture_row(last_stored - 1)); y < last_y;
         y = sampler_.next_needed_row(y + 1)) {
        sampler_.put_row(y, never_read, 0, missing);
    }
}

void RunLengthSampling::paint_run(int count, std::uint8_t value) {
    if (row_needed_) {
        for (std::size_t t = first_picked_from(x_); t < picked_.size() && picked_[t] < x_ + count; ++t) {
            colours_[t] = layout_.palette[index_of(value, picked_[t] - x_)];
        }
    }
    x_ += count;
}

// A literal of `count` pixels, padded to an even number of bytes.
bool RunLengthSampling::paint_literal(int count) {
    const int bytes = nibbles_ ? (count + 1) / 2 : count;
    std::size_t t = row_needed_ ? first_picked_from(x_) : picked_.size();
    std::int64_t pixel = 0;
    for (int i = 0; i < bytes; ++i) {
        std::uint8_t value = 0;
        if (!stream_.next(value)) return false;
        const int pixels_in_byte = nibbles_ ? 2 : 1;
        for (int k = 0; k < pixels_in_byte && pixel < count; ++k, ++pixel) {
            for (; t < picked_.size() && picked_[t] == x_ + pixel; ++t) {
                colours_[t] = layout_.palette[index_of(value, pixel)];
            }
        }
    }
    x_ += count;
    std::uint8_t padding = 0;
    if (bytes % 2 == 1) stream_.next(padding);
    return true;
}

}  // namespace

void sample_run_length_bmp(const PictureFile& file, const BmpLayout& layout, Sampler& sampler) {
    if (sampler.mode() != Sampler::Mode::Pick) throw std::logic_error("run-length BMP needs a picking sampler");
    RunLengthSampling(file, layout, sampler).run();
}

}  // namespace vignettory
