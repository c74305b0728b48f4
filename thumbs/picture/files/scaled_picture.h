// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a picture reader gives back: the picture's own size and the picture
// already scaled to fit a square, decoded without ever holding it whole.

#include <cstdint>
#include <stdexcept>
#include <string>

#include "thumbs/picture/files/file_identity.h"
#include "thumbs/picture/pixels/fitting.h"
#include "thumbs/picture/pixels/picture.h"

namespace vignettory {

struct ScaledPicture {
    // The picture as it is shown (a JPEG turned by its orientation tag);
    // 0 x 0: nothing was loaded (an empty BMP file).
    std::int64_t source_width = 0;
    std::int64_t source_height = 0;
    Fit fit;                         // from fit_to_square(source, edge)
    Picture picture;                 // fit.width x fit.height, empty when a side fits to 0
    FileIdentity source_identity;    // of the file as it was opened and read
};

// A file that could not be read as a picture. The message is for developers
// (the probe, tests); the program log never shows it.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace vignettory
