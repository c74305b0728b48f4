// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which reader opens a file, decided by its name alone and in this one place:
// the thumbnail routine and the read-ahead both ask here, so that a format
// added for one is never missed by the other.

#include <string>
#include <string_view>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_plan.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {

struct PictureReader {
    // Loads the picture at `path` scaled to fit a square of `edge`, taking
    // its memory under `terms`.
    ScaledPicture (*read)(const std::string& path, int edge, DecodingTerms& terms);
    // What `read` will read of the file at that edge.
    ReadPlan (*plan)(const PictureFile& file, int edge);
    // The error report's line for a failed load, followed by the file name.
    const char* failure_text;
};

// The reader for `file_name`, or nullptr when no reader opens such files.
const PictureReader* reader_for(std::string_view file_name);

}  // namespace vignettory
