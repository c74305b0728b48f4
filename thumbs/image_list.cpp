#include "thumbs/image_list.h"

#include <QImage>
#include <stdexcept>

namespace vignettory {

TImageList::TImageList(int edge) : edge_(edge) {}

int TImageList::Add(const vignettory::Picture& picture) {
    // A picture of another size is refused rather than cropped or padded:
    // a thumbnail made for the previous size must never show in this list.
    if (picture.width() != edge_ || picture.height() != edge_) {
        throw std::invalid_argument("Picture is not of the image list's picture size");
    }
    // The QImage only borrows the picture's bytes; QPixmap::fromImage copies them.
    const QImage image(picture.row(0), edge_, edge_, picture.width() * 3, QImage::Format_RGB888);
    pictures_.push_back(QPixmap::fromImage(image));
    return count() - 1;
}

}  // namespace vignettory
