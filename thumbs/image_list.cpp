// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/image_list.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace vignettory {
namespace {

// Unpacked pictures kept for repainting, in bytes at a device pixel ratio of
// 1: about 75 thumbnails of 200 pixels, two screenfuls of a large window.
// The budget grows with the square of the ratio, as the pictures do.
constexpr qreal kPaintedBytesAtRatio1 = 12.0 * 1024 * 1024;

}  // namespace

int TImageList::device_edge_for(int edge, qreal device_pixel_ratio) {
    return std::max(1, static_cast<int>(std::lround(edge * device_pixel_ratio)));
}

TImageList::TImageList(int edge, qreal device_pixel_ratio, UnpackCheck unpack_check)
    : edge_(edge),
      device_pixel_ratio_(device_pixel_ratio),
      device_edge_(device_edge_for(edge, device_pixel_ratio)),
      painted_(static_cast<qsizetype>(kPaintedBytesAtRatio1 * device_pixel_ratio * device_pixel_ratio)),
      unpack_check_(std::move(unpack_check)) {}

int TImageList::Add(const vignettory::Picture& picture) {
    // A picture of another size is refused rather than cropped or padded:
    // a thumbnail made for the previous size must never show in this list.
    if (picture.width() != device_edge_ || picture.height() != device_edge_) {
        throw std::invalid_argument("Picture is not of the image list's picture size");
    }
    return Add(std::make_shared<const PackedPicture>(packer_.pack(picture)));
}

int TImageList::Add(std::shared_ptr<const PackedPicture> packed) {
    if (!packed || packed->edge != device_edge_) {
        throw std::invalid_argument("Picture is not of the image list's picture size");
    }
    const std::size_t bytes = packed->stored_bytes();
    pictures_.push_back(std::move(packed));
    packed_bytes_ += bytes;
    return count() - 1;
}

QPixmap TImageList::pixmap(int index) const {
    const PackedPicture& packed = *pictures_.at(static_cast<std::size_t>(index));
    if (const QPixmap* kept = painted_.object(index)) return *kept;
    if (unpack_check_) unpack_check_(index);
    QImage square(device_edge_, device_edge_, QImage::Format_RGB32);
    if (square.isNull()) throw std::bad_alloc();
    unpacker_.unpack(packed, reinterpret_cast<std::uint32_t*>(square.bits()),
                     square.bytesPerLine() / static_cast<qsizetype>(sizeof(std::uint32_t)));
    auto painted = std::make_unique<QPixmap>(QPixmap::fromImage(std::move(square)));
    painted->setDevicePixelRatio(device_pixel_ratio_);
    const QPixmap result = *painted;
    const qsizetype bytes = qsizetype{device_edge_} * device_edge_ * 4;
    painted_.insert(index, painted.release(), bytes);
    return result;
}

}  // namespace vignettory
