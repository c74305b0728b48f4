#pragma once
// Windows and OS/2 BMP files, read with checked reads and sampled straight
// from the file.

#include <string>

#include "thumbs/picture/scaled_picture.h"

namespace vignettory {

// Reads the BMP file at `path` and scales it to fit a square of `edge`. An
// empty file gives a 0 x 0 result and no error; throws LoadError on any
// other failure, and std::out_of_range for an edge beyond the limits.
ScaledPicture read_bmp_scaled(const std::string& path, int edge);

}  // namespace vignettory
