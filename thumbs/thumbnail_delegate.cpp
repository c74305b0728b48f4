// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/thumbnail_delegate.h"

#include <QApplication>
#include <QIcon>
#include <QModelIndex>
#include <QPainter>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTransform>
#include <QWidget>
#include <cmath>

namespace vignettory {
namespace {

// What the style does to a picture of an item that is selected or disabled.
QPixmap as_the_style_shows(const QPixmap& picture, const QStyleOptionViewItem& option,
                           const QStyle& style) {
    if (!(option.state & QStyle::State_Enabled)) {
        return style.generatedIconPixmap(QIcon::Disabled, picture, &option);
    }
    if (option.state & QStyle::State_Selected) {
        return style.generatedIconPixmap(QIcon::Selected, picture, &option);
    }
    return picture;
}

// Whether `picture` has, within a pixel, as many pixels as `area` covers on
// the device: it was made for the scale it is painted at.
bool made_for_the_device(const QRect& area, const QPixmap& picture, const QTransform& to_device) {
    return std::abs(picture.width() - area.width() * to_device.m11()) < 1.0 &&
           std::abs(picture.height() - area.height() * to_device.m22()) < 1.0;
}

// Copies every pixel of `picture` onto the device, its top-left corner on the
// device pixel nearest to the top-left corner of `area`.
void draw_unscaled(QPainter& painter, const QRect& area, const QPixmap& picture) {
    const QTransform to_device = painter.deviceTransform();
    const QTransform from_device = to_device.inverted();
    const QPointF corner = to_device.map(QPointF(area.topLeft()));
    painter.save();
    // World coordinates become device pixels, starting at that corner.
    painter.setWorldTransform(QTransform::fromTranslate(qRound(corner.x()), qRound(corner.y())) *
                              from_device * painter.worldTransform());
    // Target and source both in pixels, so the picture's own device pixel
    // ratio plays no part.
    const QRectF pixels(picture.rect());
    painter.drawPixmap(pixels, picture, pixels);
    painter.restore();
}

void draw_scaled(QPainter& painter, const QRect& area, const QPixmap& picture) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRectF(area), picture, QRectF(picture.rect()));
    painter.restore();
}

// Fills `area` with `picture`: pixel for pixel where the picture was made for
// the device's scale; scaled to fit where it was made for another (the window
// has moved to another screen and the thumbnails are not made again yet), so
// that it never spills over the caption and the neighbours.
void draw_at_item_size(QPainter& painter, const QRect& area, const QPixmap& picture) {
    const QTransform to_device = painter.deviceTransform();
    if (to_device.isInvertible() && to_device.type() <= QTransform::TxScale &&
        made_for_the_device(area, picture, to_device)) {
        draw_unscaled(painter, area, picture);
    } else {
        draw_scaled(painter, area, picture);
    }
}

}  // namespace

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    if (picture.isNull()) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    // The style keeps the picture's room, but leaves it empty.
    item.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    const QRect area = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
    draw_at_item_size(*painter, area, as_the_style_shows(picture, item, *style));
}

}  // namespace vignettory
