// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/shown_view.h"

#include <QImage>
#include <QPixmap>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

#include "thumbs/image_list.h"
#include "thumbs/image_numbers.h"
#include "thumbs/list_view.h"

namespace vignettory::stress {
namespace {

// Reduces a window to plain values that can be compared after it is gone. view_of walks the list
// model in row order and hash_of condenses each finished thumbnail to one number, so two views are
// equal when edge, names, captions, order and pixel hashes agree. print_difference then names
// where they part.
std::size_t hash_of(const QImage& image) {
    // One fixed format makes the hash depend on the pixels and not on how the pixmap stored them.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    std::size_t hash = std::hash<int>{}(pixels.width()) ^ (std::hash<int>{}(pixels.height()) << 1);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const char*>(pixels.constScanLine(y));
        // Hashes width * 4 bytes, the ARGB32 pixels without any padding after them; multiplying
        // before the xor makes the order of rows count.
        hash = hash * 1000003u ^
               std::hash<std::string_view>{}(std::string_view(row, static_cast<std::size_t>(pixels.width()) * 4));
    }
    return hash;
}

}  // namespace

View view_of(const TMainForm& form) {
    View view;
    const TImageList* images = form.thumb_image_list();
    view.edge = images ? images->edge() : 0;
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) {
        const int picture = items.image_index(row);
        const std::size_t hash = picture != kPlaceholderImage && images ? hash_of(images->pixmap(picture).toImage()) : 0;
        view.items.push_back({items.file_name(row), items.caption(row), hash});
    }
    return view;
}

void print_difference(const View& seen, const View& clean) {
    std::printf("  view: edge %d, %zu items; clean: edge %d, %zu items\n", seen.edge, seen.items.size(), clean.edge,
                clean.items.size());
    // Stops at the shorter list; when one view is a prefix of the other, only the item counts
    // above show it.
    for (std::size_t i = 0; i < std::min(seen.items.size(), clean.items.size()); ++i) {
        if (seen.items[i] == clean.items[i]) continue;
        std::printf("  first difference at item %zu: %s (%zx) against %s (%zx)\n", i, seen.items[i].file_name.c_str(),
                    seen.items[i].pixels_hash, clean.items[i].file_name.c_str(), clean.items[i].pixels_hash);
        return;
    }
}

}  // namespace vignettory::stress
