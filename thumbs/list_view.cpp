// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/list_view.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QDrag>
#include <QFont>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QModelIndex>
#include <QModelIndexList>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVariant>
#include <QWidget>
#include <Qt>
#include <memory>
#include <utility>

#include "thumbs/image_list.h"
#include "thumbs/thumbnail_delegate.h"

namespace vignettory {

TListView::TListView(QWidget* parent, ImagesCheck images_check)
    : QListView(parent), delegate_(new ThumbnailDelegate(this)), images_check_(std::move(images_check)) {
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Every item has the same size, so the view never asks every item for its
    // picture and caption to lay a large folder out.
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(1000);
    setModel(&items_);
    setItemDelegate(delegate_);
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
    setGridSize(ThumbnailDelegate::grid_size(edge, font(), *style()));
}

QStringList TListView::shown_caption(const QModelIndex& index) const {
    return delegate_->caption_lines(item_option(index), index);
}

bool TListView::has_focus() const {
    return hasFocus() || viewport()->hasFocus();
}

// The option Qt's own paint gives the item.
QStyleOptionViewItem TListView::item_option(const QModelIndex& index) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (option.state & QStyle::State_Enabled) {
        if (model()->flags(index) & Qt::ItemIsEnabled) {
            option.palette.setCurrentColorGroup(QPalette::Normal);
        } else {
            option.state &= ~QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Disabled);
        }
    }
    if (has_focus() && index == currentIndex()) option.state |= QStyle::State_HasFocus;
    return option;
}

// From the item down to the foot of the viewport: where the whole caption of
// the item with the focus may lie.
QRect TListView::item_and_below(const QModelIndex& index) const {
    const QRect item = visualRect(index);
    return {item.left(), item.top(), item.width(), viewport()->height() - item.top()};
}

void TListView::update_item_and_below(const QModelIndex& index) {
    if (index.isValid()) viewport()->update(item_and_below(index));
}

void TListView::paintEvent(QPaintEvent* event) {
    QListView::paintEvent(event);
    // The item with the focus shows its whole caption over the items below,
    // which Qt painted after it: it is painted once more, on top. (Qt paints
    // the whole list again when it gains or loses the focus.)
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !has_focus() || !event->rect().intersects(item_and_below(current))) return;
    QPainter painter(viewport());
    delegate_->paint(&painter, item_option(current), current);
}

void TListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    update_item_and_below(previous);
    update_item_and_below(current);
}

// Selecting the current item changes the background of its whole caption.
void TListView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    update_item_and_below(currentIndex());
}

}  // namespace vignettory
