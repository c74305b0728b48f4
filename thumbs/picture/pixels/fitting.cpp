// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/pixels/fitting.h"

namespace vignettory {

// Gives the longer side the whole edge and divides the shorter one down, truncating: 4000 x 3000
// at edge 200 becomes 200 x 150 with top 25.
Fit fit_to_square(std::int64_t width, std::int64_t height, int edge) {
    Fit fit;
    if (width > height) {
        fit.width = edge;
        fit.height = static_cast<int>(height * edge / width);
    } else {
        fit.height = edge;
        fit.width = static_cast<int>(width * edge / height);
    }
    fit.left = (edge - fit.width) / 2;
    fit.top = (edge - fit.height) / 2;
    return fit;
}

}  // namespace vignettory
