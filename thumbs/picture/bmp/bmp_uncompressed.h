// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Uncompressed BMP pixels, sampled straight from the file: only the rows the
// sampler needs are read and, when it picks columns, only their bytes. The
// cost follows the picked pixels and the bytes the file holds, not the sides
// its header claims.

#include "thumbs/picture/bmp/bmp_layout.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/files/read_plan.h"
#include "thumbs/picture/pixels/sampler.h"

namespace vignettory {

// Pixels past the end of the data have the layout's missing colour.
void sample_uncompressed_bmp(const PictureFile& file, const BmpLayout& layout, Sampler& sampler);

// Adds to `plan` the bytes that sample_uncompressed_bmp reads of the pixels.
void plan_uncompressed_bmp(const BmpLayout& layout, const Sampler& sampler, ReadPlan& plan);

}  // namespace vignettory
