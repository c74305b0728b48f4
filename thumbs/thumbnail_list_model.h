// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The items of the icon list: one per file of the shown folder, each with its
// caption, its exact file name and the number of its picture.
//
// The worker adds items one hand-over at a time. Telling the view about each
// one separately makes a folder of 100,000 files spend its time in the view's
// bookkeeping, so new items are announced to the view in batches, a few times
// a second at most; everything the worker reads (count, names) includes the
// items not yet announced, so nothing but the view's repaint rate changes.

#include <QAbstractListModel>
#include <QMimeData>
#include <QModelIndex>
#include <QModelIndexList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <cstddef>
#include <string>
#include <vector>

#include "thumbs/image_numbers.h"

namespace vignettory {

class ItemFiles;
class TImageList;

class ThumbnailListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ThumbnailListModel(QObject* parent = nullptr);

    // What the view sees.
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // An item can be dragged out: its file goes as a file: URL, to be copied
    // (never moved) by whoever takes it. A file that is not offered gives no
    // data, and no drag starts.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    void offer_files(ItemFiles* files) { files_ = files; }

    // What the program works with: every item, announced to the view or not.
    int count() const { return static_cast<int>(items_.size()); }
    void append(std::string file_name);
    const std::string& file_name(int row) const { return items_.at(static_cast<std::size_t>(row)).file_name; }
    QString caption(int row) const { return items_.at(static_cast<std::size_t>(row)).caption; }
    int image_index(int row) const { return items_.at(static_cast<std::size_t>(row)).image_index; }
    void set_image_index(int row, int image_index);
    void clear();

    // The pictures the items' numbers refer to; none shows no pictures.
    void set_image_list(const TImageList* images);

    // Announces the items added since the last announcement now.
    void announce_pending();

    // The worker has listed the whole folder: show every item at once.
    void finish_listing();

signals:
    void listing_finished(int count);

private:
    struct Item {
        std::string file_name;  // exact bytes, to open the file
        QString caption;        // readable form of the name
        int image_index = kPlaceholderImage;
    };

    QVariant picture(int image_index) const;

    std::vector<Item> items_;
    int announced_ = 0;
    const TImageList* images_ = nullptr;
    ItemFiles* files_ = nullptr;
    QTimer announce_timer_;
};

}  // namespace vignettory
