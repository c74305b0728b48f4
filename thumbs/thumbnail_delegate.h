#pragma once
// Paints the icon list's items. The style lays out and draws each item as
// usual, but its picture is copied onto the screen pixel for pixel: a
// thumbnail made at the screen's resolution must show exactly as made. Left
// to Qt, a picture of 188 pixels for an icon of 150 points at a scale of 1.25
// (187.5 pixels) would be resampled.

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
