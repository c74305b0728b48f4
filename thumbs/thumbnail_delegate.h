// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Paints the icon list's items. The style lays out and draws each item as
// usual, but a picture made at the screen's resolution is copied onto the
// screen pixel for pixel: a thumbnail must show exactly as made. Left to Qt,
// a picture of 188 pixels for an icon of 150 points at a scale of 1.25 (187.5
// pixels) would be resampled. A picture made for another scale (the window
// has just moved to another screen) is scaled to the item's size instead.

#include <QModelIndex>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace vignettory {

class ThumbnailDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace vignettory
