#pragma once
// The icon list's pictures: all of one size, numbered from 0 in the order
// added, each a copy of what it was given.

#include <QPixmap>
#include <vector>

#include "thumbs/picture/picture.h"

namespace vignettory {

class TImageList {
public:
    explicit TImageList(int edge);

    int edge() const { return edge_; }
    int count() const { return static_cast<int>(pictures_.size()); }

    // Adds a copy of `picture` and returns its number. A picture smaller than
    // edge x edge is refused with std::invalid_argument; of a larger one the
    // top-left square is kept.
    int Add(const vignettory::Picture& picture);

    const QPixmap& pixmap(int index) const { return pictures_.at(static_cast<std::size_t>(index)); }

private:
    int edge_;
    std::vector<QPixmap> pictures_;
};

}  // namespace vignettory
