// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Run-length encoded BMP pixels (8 bits per pixel in runs of bytes, 4 bits
// per pixel in runs of nibbles), decoded in file order, bottom row first, and
// handed to the sampler row by row. Nothing of width or height size is held:
// a row keeps only the colours of the picked columns, and rows the data skip
// cost only where the sampler needs them, so the work follows the file's
// bytes and the thumbnail's size.

#include "thumbs/picture/bmp/bmp_layout.h"
#include "thumbs/picture/files/picture_file.h"
#include "thumbs/picture/pixels/sampler.h"

namespace vignettory {

// Pixels that no run writes (skipped by a delta or an end of line, or left
// when the data stop early) have colour-table entry 0; runs past the right
// edge and moves past the top are cut off at the picture's border. The
// sampler must pick (run-length encoded files have 4 or 8 bits per pixel).
void sample_run_length_bmp(const PictureFile& file, const BmpLayout& layout, Sampler& sampler);

}  // namespace vignettory
