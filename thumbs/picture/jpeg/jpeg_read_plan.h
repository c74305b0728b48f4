// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the JPEG reader reads of a file, for reading ahead.

#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_plan.h"

namespace vignettory {

// The whole file, read into memory before decoding; nothing of a file over
// limits::kMaxJpegFileBytes, which the reader refuses unread. The edge
// changes nothing: every byte is decoded whatever the thumbnail's size.
ReadPlan jpeg_read_plan(const PictureFile& file, int edge);

}  // namespace vignettory
