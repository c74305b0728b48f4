// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/list_view.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QFont>
#include <QFontMetrics>
#include <QMimeData>
#include <QModelIndexList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QSizeF>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <memory>

#include "thumbs/image_list.h"
#include "thumbs/thumbnail_delegate.h"

namespace vignettory {
namespace {
// Room around each item, and the caption lines under its picture.
constexpr int kItemMargin = 8;
constexpr int kCaptionLines = 2;
}  // namespace

TListView::TListView(QWidget* parent) : QListView(parent) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setWordWrap(true);
    setTextElideMode(Qt::ElideMiddle);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every item has the same size, so the view never asks every item for its
    // picture and caption to lay a large folder out.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(1000);
    setModel(&items_);
    setItemDelegate(new ThumbnailDelegate(this));
}

void TListView::SetLargeImages(const TImageList* images) {
    if (images != nullptr && images_check_) images_check_(*images);
    items_.set_image_list(images);
    edge_ = images != nullptr ? images->edge() : 0;
    update_grid();
}

void TListView::offer_files(ItemFiles& files) {
    items_.offer_files(&files);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

// Called by Qt's mouse handling, where no failure may unwind: a drag that
// cannot be made (memory is short) does not start.
void TListView::startDrag(Qt::DropActions) {
    try {
        const QModelIndexList dragged = selectedIndexes();
        if (dragged.isEmpty()) return;
        std::unique_ptr<QMimeData> offered(items_.mimeData(dragged));
        if (!offered) return;
        // Deleted by Qt's drag handling once the drag is over.
        auto* drag = new QDrag(this);
        drag->setMimeData(offered.release());
        const QPixmap picture = items_.data(dragged.first(), Qt::DecorationRole).value<QPixmap>();
        if (!picture.isNull()) {
            drag->setPixmap(picture);
            const QSizeF size = picture.deviceIndependentSize();
            drag->setHotSpot(QPoint(static_cast<int>(size.width() / 2), static_cast<int>(size.height() / 2)));
        }
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    } catch (...) {
    }
}

void TListView::set_font_size(int points) {
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    update_grid();
}

void TListView::update_grid() {
    const int edge = edge_ > 0 ? edge_ : 32;
    setIconSize(QSize(edge, edge));
    const QFontMetrics metrics(font());
    const int width = std::max(edge, metrics.averageCharWidth() * 12) + kItemMargin;
    setGridSize(QSize(width, edge + metrics.lineSpacing() * kCaptionLines + kItemMargin));
}

}  // namespace vignettory
