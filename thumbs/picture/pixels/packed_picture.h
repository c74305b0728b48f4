// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A square picture kept small for as long as a view lives. A thumbnail is
// mostly its fitted picture on white: only the smallest rectangle outside
// which every pixel is white is kept, its pixels predicted from their left
// neighbours and compressed losslessly, so that unpacking gives back exactly
// the square that was packed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "thumbs/picture/pixels/picture.h"

struct ZSTD_CCtx_s;
struct ZSTD_DCtx_s;

namespace vignettory {

struct PackedPicture {
    int edge = 0;  // the square's side
    // The kept rectangle; a side of 0 for a square that is white all over.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> compressed;

    std::size_t stored_bytes() const { return sizeof(PackedPicture) + compressed.capacity(); }
};

// Packs squares one after the other, reusing its working memory.
class PicturePacker {
public:
    PicturePacker();
    ~PicturePacker();
    PicturePacker(const PicturePacker&) = delete;
    PicturePacker& operator=(const PicturePacker&) = delete;

    // `square` must be square and not empty (std::invalid_argument otherwise).
    PackedPicture pack(const Picture& square);

private:
    struct FreeContext {
        void operator()(ZSTD_CCtx_s* context) const;
    };
    std::unique_ptr<ZSTD_CCtx_s, FreeContext> context_;
    std::vector<std::uint8_t> residuals_;
    std::vector<std::uint8_t> output_;
};

// Unpacks squares one after the other, reusing its working memory.
class PictureUnpacker {
public:
    PictureUnpacker();
    ~PictureUnpacker();
    PictureUnpacker(const PictureUnpacker&) = delete;
    PictureUnpacker& operator=(const PictureUnpacker&) = delete;

    // Writes the whole edge x edge square as 32-bit 0xffRRGGBB pixels, `stride`
    // pixels from one row to the next. Throws std::runtime_error when the
    // packed bytes do not unpack to the kept rectangle.
    void unpack(const PackedPicture& packed, std::uint32_t* square, std::ptrdiff_t stride);

private:
    struct FreeContext {
        void operator()(ZSTD_DCtx_s* context) const;
    };
    std::unique_ptr<ZSTD_DCtx_s, FreeContext> context_;
    std::vector<std::uint8_t> residuals_;
};

}  // namespace vignettory
