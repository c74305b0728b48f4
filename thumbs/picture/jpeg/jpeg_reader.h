// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// jpeg/: the JPEG codec (libjpeg, scans, Exif orientation), over pixels/ and files/ alone.
// JPEG through libjpeg, streamed row by row into the sampler.

#include <string>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/files/scaled_picture.h"

namespace vignettory {

// Reads the JPEG file at `path` and scales it to fit a square of `edge`,
// turned as its Exif Orientation tag says: the source size it gives back is
// that of the turned picture.
// Throws LoadError on any failure, an empty file included, and
// std::out_of_range for an edge beyond the limits. The file buffer and the
// decoding memory are reserved under `terms` before they are taken, and the
// decoding stops with DecodeNotWanted once the terms abandon the picture.
ScaledPicture read_jpeg_scaled(const std::string& path, int edge, DecodingTerms& terms = unbounded_terms());

}  // namespace vignettory
