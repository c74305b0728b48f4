// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon list's pictures: all of one size, numbered from 0 in the order
// added, each a copy of what it was given.
//
// A view of a large folder keeps every thumbnail for as long as it lives, so
// the pictures are kept packed (thumbs/picture/pixels/packed_picture.h) and unpacked
// only when painted; the pictures painted last stay unpacked for the next
// repaint. Pictures are made at the screen's resolution: `edge` logical pixels
// are `device_edge()` pixels of the screen, and every pixmap carries the
// device pixel ratio, so a view draws it at `edge` without scaling.

#include <QCache>
#include <QPixmap>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

class TImageList {
public:
    // Called with the picture's number before a picture is unpacked. A check
    // that throws stands for an unpacking that fails; tests use it to reach
    // what painting does then. The program has none.
    using UnpackCheck = std::function<void(int index)>;

    explicit TImageList(int edge, qreal device_pixel_ratio = 1.0, UnpackCheck unpack_check = {});

    // The side in screen pixels of a picture `edge` logical pixels wide.
    static int device_edge_for(int edge, qreal device_pixel_ratio);

    int edge() const { return edge_; }
    int device_edge() const { return device_edge_; }
    qreal device_pixel_ratio() const { return device_pixel_ratio_; }
    int count() const { return static_cast<int>(pictures_.size()); }

    // Adds a copy of `picture` and returns its number. A picture that is not
    // exactly device_edge() x device_edge() is refused with std::invalid_argument.
    int Add(const vignettory::Picture& picture);
    // Adds an already packed square without copying it: whoever else holds
    // it (the thumbnail cache) shares its memory. Refused like a picture of
    // another size when it is none or not device_edge() wide.
    int Add(std::shared_ptr<const PackedPicture> packed);

    // Picture `index` as added, at the list's device pixel ratio. Unpacking
    // takes memory, so this can throw std::bad_alloc.
    QPixmap pixmap(int index) const;

    // Picture `index` as kept, shared with whoever else holds it.
    std::shared_ptr<const PackedPicture> packed(int index) const {
        return pictures_.at(static_cast<std::size_t>(index));
    }

    // Memory held by the packed pictures, not counting those unpacked for painting.
    std::size_t packed_bytes() const { return packed_bytes_; }

private:
    int edge_;
    qreal device_pixel_ratio_;
    int device_edge_;
    std::vector<std::shared_ptr<const PackedPicture>> pictures_;
    std::size_t packed_bytes_ = 0;
    PicturePacker packer_;
    mutable PictureUnpacker unpacker_;
    mutable QCache<int, QPixmap> painted_;
    UnpackCheck unpack_check_;
};

}  // namespace vignettory
