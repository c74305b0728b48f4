// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the thumbnail worker's main-thread steps may do to the window that
// shows its folder, and nothing more. The window implements it; the worker
// calls it only inside its hand-over steps, on the main thread.

#include <memory>
#include <string>

#include "log/log_line_writer.h"

namespace vignettory {

class Picture;
struct PackedPicture;

class ThumbnailWindow : public LogLineWriter {
public:
    // The icon list's items, one per listed file.
    virtual void add_file_item(const std::string& name) = 0;
    virtual int file_item_count() const = 0;
    virtual std::string file_item_name(int index) const = 0;
    // Tells the icon list that no more items follow.
    virtual void file_listing_finished() = 0;

    virtual void set_progress_maximum(int maximum) = 0;
    virtual void set_progress_position(int position) = 0;

    // Adds the picture to the window's thumbnails and shows it for the item.
    virtual void put_thumbnail(int index, const Picture& thumbnail) = 0;
    // The same for a square already packed, shared with whoever else holds it.
    virtual void put_thumbnail(int index, std::shared_ptr<const PackedPicture> thumbnail) = 0;

protected:
    ~ThumbnailWindow() = default;
};

}  // namespace vignettory
