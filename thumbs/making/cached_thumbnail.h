// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thumbnail of one file as thumbs/making/thumbnail_routine.h makes it,
// taken from a ThumbnailCache instead when the file is unchanged since its
// thumbnail was kept. Either way the host sees the same calls in the same
// order: a kept thumbnail is one of a file that wrote no log line, so its
// only call is the hand-over of the square.

#include <memory>
#include <string>

#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/making/making_options.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory {

class ThumbnailCache;
struct PictureReader;

class PackedThumbnailHost : public ThumbnailHost {
public:
    // The finished square, packed, in place of update_thumbnails(). The cache
    // may hold the same square: keep the pointer, not a copy.
    virtual void update_packed_thumbnail(std::shared_ptr<const PackedPicture> square) = 0;
};


// As process_image_in_folder() without a cache; with one, a file that a
// reader opens whose identity and edge match a kept square gets that square
// without being read, and a square made cleanly is kept under the identity of
// the file the reader opened, not of what the name showed before, so a file
// replaced in between is kept as what it is. A file that failed, or that
// wrote any log line, is made again every time.
void process_image_in_folder(ThumbnailCache* cache, const std::string& folder_path,
                             const std::string& file_name, int thumb_size,
                             PackedThumbnailHost& host,
                             ThumbnailRoutine routine = &process_image_in_folder,
                             DecodingTerms& terms = unbounded_terms());

// Whether the file at `path` will not be read, so that nothing needs to read
// it ahead: `cache` keeps a square of it as it is now, for `reader` at
// `thumb_size`, or it is empty. Looks at the file's attributes, not its
// bytes, and does not open it.
bool will_not_be_read(const ThumbnailCache& cache, const std::string& path, const PictureReader& reader,
                      int thumb_size);

}  // namespace vignettory
