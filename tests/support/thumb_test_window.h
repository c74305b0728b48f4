// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For the thumbnail view's window tests: a main window, a folder of picture
// files made on the spot, and ways to look at what the icon list shows.

#include <QImage>
#include <QPixmap>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "log/program_log.h"
#include "platform/core/directory_search.h"
#include "tests/support/main_window.h"
#include "tests/support/bmp_files.h"
#include "tests/support/colours.h"
#include "tests/support/jpeg_files.h"
#include "tests/support/scratch_folder.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"
#include "thumbs/make_thumbnails_in_folder_thread.h"
#include "tree/tree_view.h"

namespace vignettory::test {

// The rebuild's folder line for `path`.
inline QString folder_line(const std::string& path) {
    return QStringLiteral("Current_folder_path: \"") + QString::fromStdString(path) + u'"';
}

// Adds a node for `path` under the storage root and selects it, which
// rebuilds the view; the new worker then waits in its first hand-over until
// the main thread serves it.
inline TTreeNode* select_folder(TMainForm& form, const std::string& path) {
    TTreeNode* root = form.TreeView->TopNode();
    form.AddTreeNode(root, path, path);
    TTreeNode* node = root->Child(root->childCount() - 1);
    form.TreeView->setCurrentItem(node);
    return node;
}

// Runs the worker to its end, serving its hand-overs at full speed.
inline int finish_worker(TMainForm& form) {
    return form.thumb_thread()->WaitFor();
}

// The folder's non-folder entries in the order the directory search gives
// them, the order of the icon list.
inline std::vector<std::string> listing_order(const std::string& folder) {
    std::vector<std::string> names;
    DirectorySearch search(folder, DirectorySearch::Wanted::non_folders);
    while (std::optional<DirectoryEntry> entry = search.next()) names.push_back(std::move(entry->name));
    return names;
}

inline std::vector<std::string> item_names(const TMainForm& form) {
    std::vector<std::string> names;
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) names.push_back(items.file_name(row));
    return names;
}

// The picture the view gets for an item.
inline QImage shown_picture(const TMainForm& form, int row) {
    const ThumbnailListModel& items = form.ListView->Items();
    return items.data(items.index(row), Qt::DecorationRole).value<QPixmap>().toImage();
}

// Whether `image` is the placeholder of its edge, drawn here independently: a
// white square, a one-pixel black frame, the diagonal (i, i), and the second
// stroke (edge - i, i), one pixel below the exact anti-diagonal.
inline bool is_placeholder(const QImage& image, int edge) {
    if (image.width() != edge || image.height() != edge) return false;
    for (int y = 0; y < edge; ++y) {
        for (int x = 0; x < edge; ++x) {
            const bool black = x == 0 || y == 0 || x == edge - 1 || y == edge - 1 || x == y ||
                               (y > 0 && x == edge - y);
            if (image.pixel(x, y) != (black ? qRgb(0, 0, 0) : qRgb(255, 255, 255))) return false;
        }
    }
    return true;
}

// Whether `pixel` is `colour`, give or take what JPEG coding changes.
inline bool near(QRgb pixel, Rgb colour) {
    constexpr int kTolerance = 40;
    return std::abs(qRed(pixel) - colour.r) <= kTolerance &&
           std::abs(qGreen(pixel) - colour.g) <= kTolerance &&
           std::abs(qBlue(pixel) - colour.b) <= kTolerance;
}

}  // namespace vignettory::test
