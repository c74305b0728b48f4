// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/packed_picture.h"

#include <zstd.h>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace vignettory {
namespace {

// The fastest level: at 200 pixels it keeps a photograph's thumbnail in about
// a third of its 3-byte pixels, and higher levels gain little for much time.
constexpr int kCompressionLevel = 1;
constexpr std::uint32_t kOpaqueWhite = 0xffffffffu;

struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

bool is_white(const std::uint8_t* pixel) {
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

// Scans each row inwards from both ends and widens the bounds to take in its outermost non-white
// pixels. Starting left and top at the far side and right and bottom at -1 lets the first
// non-white pixel set all four.
Rectangle non_white_bounds(const Picture& square) {
    int left = square.width();
    int right = -1;
    int top = square.height();
    int bottom = -1;
    for (int y = 0; y < square.height(); ++y) {
        const std::uint8_t* row = square.row(y);
        int first = 0;
        while (first < square.width() && is_white(row + first * 3)) ++first;
        if (first == square.width()) continue;
        // The row is known to hold a non-white pixel here, so the backward scan stops at it
        // without a bounds check.
        int last = square.width() - 1;
        while (is_white(row + last * 3)) --last;
        left = std::min(left, first);
        right = std::max(right, last);
        top = std::min(top, y);
        bottom = y;
    }
    // No row set bottom, so the square is white all over; the zero width returned is what pack and
    // unpack test for.
    if (bottom < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

std::size_t rectangle_bytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
}

// Each pixel as its difference from its left neighbour (from black for the
// first of a row), with green's difference taken out of red's and blue's:
// neighbouring photograph pixels differ little, and mostly in brightness.
void predict_row(const std::uint8_t* pixels, int width, std::uint8_t* residuals) {
    int left_r = 0;
    int left_g = 0;
    int left_b = 0;
    for (int x = 0; x < width; ++x, pixels += 3, residuals += 3) {
        // Green's difference is stored first because the other two residuals depend on it. After
        // (100, 100, 100), a pixel (110, 108, 105) gives dg 8 and the bytes 8, 2 and 253, the last
        // being 5 - 8 wrapped to a byte.
        const int dg = pixels[1] - left_g;
        residuals[0] = static_cast<std::uint8_t>(dg);
        residuals[1] = static_cast<std::uint8_t>(pixels[0] - left_r - dg);
        residuals[2] = static_cast<std::uint8_t>(pixels[2] - left_b - dg);
        left_r = pixels[0];
        left_g = pixels[1];
        left_b = pixels[2];
    }
}

// Undoes predict_row, so the byte order and the starting black must match there. The sums are
// taken modulo 256, which cancels the wrapping of the residuals: with 100 on the left, a blue
// residual of 253 and dg 8, the sum 361 masks to 105.
void reconstruct_row(const std::uint8_t* residuals, int width, std::uint32_t* pixels) {
    std::uint32_t r = 0;
    std::uint32_t g = 0;
    std::uint32_t b = 0;
    for (int x = 0; x < width; ++x, residuals += 3) {
        const std::uint32_t dg = residuals[0];
        g = (g + dg) & 0xffu;
        r = (r + residuals[1] + dg) & 0xffu;
        b = (b + residuals[2] + dg) & 0xffu;
        pixels[x] = 0xff000000u | (r << 16) | (g << 8) | b;
    }
}

}  // namespace

// The header only forward-declares the zstd contexts, so the deleters are defined here, where
// zstd.h is included.
void PicturePacker::FreeContext::operator()(ZSTD_CCtx_s* context) const { ZSTD_freeCCtx(context); }
void PictureUnpacker::FreeContext::operator()(ZSTD_DCtx_s* context) const { ZSTD_freeDCtx(context); }

PicturePacker::PicturePacker() : context_(ZSTD_createCCtx()) {
    if (!context_) throw std::bad_alloc();
}

PicturePacker::~PicturePacker() = default;

PackedPicture PicturePacker::pack(const Picture& square) {
    if (square.empty() || square.width() != square.height()) {
        throw std::invalid_argument("Only a square picture can be packed");
    }
    const Rectangle kept = non_white_bounds(square);
    PackedPicture packed{square.width(), kept.left, kept.top, kept.width, kept.height, {}};
    // An all-white square keeps no compressed bytes; unpack returns before decompressing when it
    // sees the zero width.
    if (kept.width == 0) return packed;

    const std::size_t row_bytes = rectangle_bytes(kept.width, 1);
    residuals_.resize(rectangle_bytes(kept.width, kept.height));
    for (int y = 0; y < kept.height; ++y) {
        // Prediction restarts at every row, so no row depends on the one above it, and
        // reconstruct_row can likewise be called row by row.
        predict_row(square.row(kept.top + y) + static_cast<std::size_t>(kept.left) * 3, kept.width,
                    residuals_.data() + static_cast<std::size_t>(y) * row_bytes);
    }
    // Sized for zstd's worst case, so even pixels that do not compress fit in the output.
    output_.resize(ZSTD_compressBound(residuals_.size()));
    const std::size_t size = ZSTD_compressCCtx(context_.get(), output_.data(), output_.size(),
                                               residuals_.data(), residuals_.size(), kCompressionLevel);
    if (ZSTD_isError(size)) throw std::runtime_error(ZSTD_getErrorName(size));
    // Copied out at its exact size: the working buffer is as large as the worst case.
    packed.compressed.assign(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(size));
    return packed;
}

PictureUnpacker::PictureUnpacker() : context_(ZSTD_createDCtx()) {
    if (!context_) throw std::bad_alloc();
}

PictureUnpacker::~PictureUnpacker() = default;

void PictureUnpacker::unpack(const PackedPicture& packed, std::uint32_t* square, std::ptrdiff_t stride) {
    for (int y = 0; y < packed.edge; ++y) {
        // White goes down first because only the kept rectangle is written later. Just `edge`
        // pixels of each row are touched, leaving whatever lies between them and the stride alone.
        std::fill_n(square + y * stride, packed.edge, kOpaqueWhite);
    }
    if (packed.width == 0) return;

    residuals_.resize(rectangle_bytes(packed.width, packed.height));
    const std::size_t size = ZSTD_decompressDCtx(context_.get(), residuals_.data(), residuals_.size(),
                                                 packed.compressed.data(), packed.compressed.size());
    // A shorter result must fail too: residuals_ is reused between calls, so its tail could still
    // hold bytes of an earlier picture. By now the square has already been filled with white.
    if (ZSTD_isError(size) || size != residuals_.size()) {
        throw std::runtime_error("A kept picture does not unpack to its own size");
    }
    const std::size_t row_bytes = rectangle_bytes(packed.width, 1);
    for (int y = 0; y < packed.height; ++y) {
        reconstruct_row(residuals_.data() + static_cast<std::size_t>(y) * row_bytes, packed.width,
                        square + (packed.top + y) * stride + packed.left);
    }
}

}  // namespace vignettory
