// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/list_view.h"

#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QSize>
#include <QWidget>
#include <algorithm>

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
