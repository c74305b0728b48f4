// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The icon list: one item per file of the shown folder, its picture above its
// caption, in the order the worker added them.

#include <QItemSelection>
#include <QListView>
#include <QModelIndex>
#include <QPaintEvent>
#include <QRect>
#include <QStringList>
#include <QStyleOptionViewItem>
#include <QWidget>
#include <functional>

#include "thumbs/thumbnail_list_model.h"

namespace vignettory {

class ItemFiles;
class TImageList;
class ThumbnailDelegate;

class TListView : public QListView {
    Q_OBJECT
public:
    // Called with every image list before the view takes it. A check that
    // throws stands for a view that cannot take the pictures; tests use it to
    // reach the rebuild's error report. The program has none.
    using ImagesCheck = std::function<void(const TImageList& images)>;

    explicit TListView(QWidget* parent = nullptr, ImagesCheck images_check = {});

    ThumbnailListModel& Items() { return items_; }
    const ThumbnailListModel& Items() const { return items_; }

    // The pictures the items' numbers refer to, or none.
    void SetLargeImages(const TImageList* images);
    void set_font_size(int points);

    // Lets items be dragged out as their files, which `files` names.
    void offer_files(ItemFiles& files);

    // The lines the item's caption is painted on now.
    QStringList shown_caption(const QModelIndex& index) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    // Drags the selected item out with its thumbnail as the picture, for
    // copying only: the list never gives an item up, whatever the target does.
    void startDrag(Qt::DropActions supported) override;

private:
    void update_grid();
    bool has_focus() const;
    QStyleOptionViewItem item_option(const QModelIndex& index) const;
    QRect item_and_below(const QModelIndex& index) const;
    void update_item_and_below(const QModelIndex& index);

    ThumbnailListModel items_;
    ThumbnailDelegate* delegate_;
    ImagesCheck images_check_;
    int edge_ = 0;
};

}  // namespace vignettory
