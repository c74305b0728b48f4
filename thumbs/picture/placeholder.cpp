/*
 * Draws the frame and both diagonals together in one loop along the edge.
 */
#include "thumbs/picture/placeholder.h"

namespace vignettory {

Picture make_placeholder(int edge) {
    Picture picture(edge, edge, kWhite);
    for (int i = 0; i < edge; ++i) {
        picture.set_pixel(i, 0, kBlack);
        picture.set_pixel(i, edge - 1, kBlack);
        picture.set_pixel(0, i, kBlack);
        picture.set_pixel(edge - 1, i, kBlack);
        picture.set_pixel(i, i, kBlack);
        // At i = 0 the column would equal edge, one past the last column.
        if (i > 0) picture.set_pixel(edge - i, i, kBlack);
    }
    return picture;
}

}  // namespace vignettory
