// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// bmp/: the BMP codec (layout, pixel decoders, run lengths), over pixels/ and files/ alone.
// Windows and OS/2 BMP files, read with checked reads and sampled straight
// from the file.

#include <string>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_plan.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {

// Reads the BMP file at `path` and scales it to fit a square of `edge`. An
// empty file gives a 0 x 0 result and no error; throws LoadError on any
// other failure, and std::out_of_range for an edge beyond the limits. What
// it holds while it samples is reserved under `terms` first.
ScaledPicture read_bmp_scaled(const std::string& path, int edge, DecodingTerms& terms = unbounded_terms());

// What read_bmp_scaled reads of `file` at `edge`: its headers and the pixels
// it samples. Reads the headers; throws as read_bmp_scaled does for them.
ReadPlan bmp_read_plan(const PictureFile& file, int edge);

}  // namespace vignettory
