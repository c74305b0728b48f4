// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/thumbnail_list_model.h"

#include <QList>
#include <QMimeData>
#include <QModelIndex>
#include <QObject>
#include <QUrl>
#include <QVariant>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>

#include "platform/core/shown_name.h"
#include "thumbs/image_list.h"
#include "thumbs/image_numbers.h"
#include "thumbs/item_files.h"

namespace vignettory {
namespace {
// Often enough to look continuous, rarely enough to keep the view cheap.
constexpr int kAnnounceIntervalMs = 50;
// The items a list shows at once at the smallest size on a large screen:
// once a folder's first page is there, it is shown without waiting for the
// timer. The worker hands the items over only once the whole folder is read
// and in order, so the user has waited for that already.
constexpr int kFirstPage = 1000;
}  // namespace

ThumbnailListModel::ThumbnailListModel(QObject* parent) : QAbstractListModel(parent) {
    announce_timer_.setSingleShot(true);
    announce_timer_.setInterval(kAnnounceIntervalMs);
    connect(&announce_timer_, &QTimer::timeout, this, &ThumbnailListModel::announce_pending);
}

int ThumbnailListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

QVariant ThumbnailListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= announced_) return {};
    const Item& item = items_[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return item.caption;
    case Qt::DecorationRole:
        return picture(item.image_index);
    case Qt::AccessibleDescriptionRole:
        // What a screen reader says of the item's picture.
        return item.image_index != kPlaceholderImage ? QStringLiteral("thumbnail") : QStringLiteral("placeholder");
    default:
        return {};
    }
}

Qt::ItemFlags ThumbnailListModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags plain = QAbstractListModel::flags(index);
    return index.isValid() && files_ != nullptr ? plain | Qt::ItemIsDragEnabled : plain;
}

QStringList ThumbnailListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

// Asked for inside Qt's drag handling, where no failure may unwind.
QMimeData* ThumbnailListModel::mimeData(const QModelIndexList& indexes) const {
    if (files_ == nullptr) return nullptr;
    try {
        QList<QUrl> urls;
        for (const QModelIndex& index : indexes) {
            if (!index.isValid() || index.row() >= announced_) continue;
            const QUrl url = files_->offered_file(index.row());
            if (!url.isEmpty()) urls.append(url);
        }
        if (urls.isEmpty()) return nullptr;
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data.release();
    } catch (...) {
        return nullptr;
    }
}

Qt::DropActions ThumbnailListModel::supportedDragActions() const {
    return Qt::CopyAction;
}

// Asked for while Qt paints, where no failure may unwind. A thumbnail that
// cannot be unpacked now (memory is short) shows the placeholder for this
// paint, or nothing when that fails too; the next paint tries again.
QVariant ThumbnailListModel::picture(int image_index) const {
    if (!images_ || image_index < 0 || image_index >= images_->count()) return {};
    for (const int index : {image_index, kPlaceholderImage}) {
        try {
            return images_->pixmap(index);
        } catch (...) {
        }
    }
    return {};
}

void ThumbnailListModel::append(std::string file_name) {
    QString caption = QString::fromStdString(shown_name(file_name));
    items_.push_back({std::move(file_name), std::move(caption), kPlaceholderImage});
    if (announced_ == 0 && count() == kFirstPage) {
        announce_pending();
        return;
    }
    if (!announce_timer_.isActive()) announce_timer_.start();
}

void ThumbnailListModel::announce_pending() {
    announce_timer_.stop();
    if (announced_ == count()) return;
    beginInsertRows({}, announced_, count() - 1);
    announced_ = count();
    endInsertRows();
}

void ThumbnailListModel::finish_listing() {
    announce_pending();
    emit listing_finished(count());
}

void ThumbnailListModel::set_image_index(int row, int image_index) {
    items_.at(static_cast<std::size_t>(row)).image_index = image_index;
    if (row < announced_) {
        const QModelIndex changed = index(row);
        emit dataChanged(changed, changed, {Qt::DecorationRole});
    }
}

void ThumbnailListModel::clear() {
    announce_timer_.stop();
    beginResetModel();
    items_.clear();
    announced_ = 0;
    endResetModel();
}

void ThumbnailListModel::set_image_list(const TImageList* images) {
    images_ = images;
    if (announced_ > 0) emit dataChanged(index(0), index(announced_ - 1), {Qt::DecorationRole});
}

}  // namespace vignettory
