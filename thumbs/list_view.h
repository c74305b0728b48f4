#pragma once
// The icon list: one item per file of the shown folder, its picture above its
// caption, in the order the worker added them.

#include <QListView>

#include "thumbs/thumbnail_list_model.h"

namespace vignettory {

class TImageList;

class TListView : public QListView {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);

    ThumbnailListModel& Items() { return items_; }
    const ThumbnailListModel& Items() const { return items_; }

    // The pictures the items' numbers refer to, or none.
    void SetLargeImages(const TImageList* images);
    void SetFontSize(int points);

private:
    void update_grid();

    ThumbnailListModel items_;
    int edge_ = 0;
};

}  // namespace vignettory
