// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paints the icon list's items. The style lays out and draws each item as
// usual, but a picture made at the screen's resolution is copied onto the
// screen pixel for pixel: a thumbnail must show exactly as made. Left to Qt,
// a picture of 188 pixels for an icon of 150 points at a scale of 1.25 (187.5
// pixels) would be resampled. A picture made for another scale (the window
// has just moved to another screen) is scaled to the item's size instead.
//
// The caption is laid out here (thumbs/caption_layout.h) and handed to the
// style line by line, so that the style's own wrapping, which breaks only at
// spaces and elides a name without one to a single line, plays no part. The
// item with the focus shows its whole caption, below its item over the
// neighbours if it must; the view paints that item last (thumbs/list_view.h).
//
// Every item has the same size, whatever its caption, so the view can take
// one item's size for all of them.

#include <QFont>
#include <QModelIndex>
#include <QPainter>
#include <QSize>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace vignettory {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The view's grid for pictures `edge` pixels wide and captions in
    // `font`: an item and the room between items.
    static QSize grid_size(int edge, const QFont& font, const QStyle& style);

    // The lines the caption of `index` is painted on, for an item painted
    // with `option`.
    QStringList caption_lines(const QStyleOptionViewItem& option, const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace vignettory
