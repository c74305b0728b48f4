// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/thumbnail_delegate.h"

#include <QApplication>
#include <QChar>
#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QIcon>
#include <QModelIndex>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTransform>
#include <QWidget>
#include <Qt>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "thumbs/caption_layout.h"

namespace vignettory {
namespace {

// Room between neighbouring items.
constexpr int kItemGap = 8;

const QStyle& style_of(const QWidget* widget) {
    return *(widget != nullptr ? widget->style() : QApplication::style());
}

// The room the style leaves on either side of a caption's lines.
int text_margin(const QStyle& style, const QWidget* widget) {
    return style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

// The lines of the caption of an item whose option is filled in: two, or as
// many as it needs for the item with the focus.
QStringList lines_of(const QStyleOptionViewItem& item) {
    const int width = item.rect.width() - 2 * text_margin(style_of(item.widget), item.widget);
    const int lines = item.state & QStyle::State_HasFocus ? kEveryLine : kCaptionLines;
    return caption_lines(item.text, item.font, width, lines);
}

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

QSize ThumbnailDelegate::grid_size(int edge, const QFont& font, const QStyle& style) {
    const QFontMetrics metrics(font);
    // An item is wide enough for a camera's file name on one line, and so for
    // a phone's, about twice as long, on two.
    const qreal camera_name = QFontMetricsF(font).horizontalAdvance(QStringLiteral("DSC_0000.JPG"));
    const int caption = qCeil(camera_name) + 2 * text_margin(style, nullptr);
    return {std::max(edge, caption) + kItemGap, edge + metrics.lineSpacing() * kCaptionLines + kItemGap};
}

QSize ThumbnailDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The style's size for a picture over two lines of text: the same for
    // every item, whatever its caption and whether its picture is there yet.
    QStyleOptionViewItem item = option;
    item.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    item.text = QStringList(kCaptionLines, QStringLiteral("X")).join(QChar::LineSeparator);
    const QStyle& style = style_of(option.widget);
    QSize size = style.sizeFromContents(QStyle::CT_ItemViewItem, &item, QSize(), option.widget);
    size.setWidth(grid_size(option.decorationSize.width(), option.font, style).width() - kItemGap);
    return size;
}

QStringList ThumbnailDelegate::caption_lines(const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    return lines_of(item);
}

void ThumbnailDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStringList lines = lines_of(item);
    // The lines as they are, one below the other, none wrapped or elided again.
    item.text = lines.join(QChar::LineSeparator);
    item.features &= ~QStyleOptionViewItem::WrapText;
    item.textElideMode = Qt::ElideNone;
    const int more_lines = static_cast<int>(lines.size()) - kCaptionLines;
    if (more_lines > 0) item.rect.setHeight(item.rect.height() + more_lines * QFontMetrics(item.font).height());
    if (item.state & QStyle::State_HasFocus) {
        // Over whatever lies below, and the same when painted again on top.
        painter->fillRect(item.rect, item.palette.brush(QPalette::Base));
    }
    const QPixmap picture = index.data(Qt::DecorationRole).value<QPixmap>();
    const QWidget* widget = item.widget;
    const QStyle* style = &style_of(widget);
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
