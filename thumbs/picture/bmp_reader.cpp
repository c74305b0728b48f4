/*
 * Turns a BMP file into a picture that fits a square. The layout is read first, the target size is
 * derived from it, and one of two decoders then feeds a Sampler, which gives up the picture at the
 * end. Identity and source size are stored as soon as they are known, so the early returns still
 * carry them beside an empty picture.
 */
#include "thumbs/picture/bmp_reader.h"

#include <algorithm>

#include "thumbs/picture/bmp_layout.h"
#include "thumbs/picture/bmp_run_length.h"
#include "thumbs/picture/bmp_uncompressed.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/picture_file.h"
#include "thumbs/picture/sampler.h"

namespace vignettory {
namespace {

// A two-colour picture that shrinks combines the pixels under each target
// pixel, so that thin black lines survive; everything else picks.
Sampler::Mode sampling_mode(const BmpLayout& layout, int edge) {
    // The longer side alone decides: with an edge of 256, a 1-bit picture of 256 x 100 is picked,
    // one of 257 x 100 combined.
    const bool shrinks = std::max(layout.width, layout.height) > edge;
    return layout.bits_per_pixel == 1 && shrinks ? Sampler::Mode::CombineByAnd : Sampler::Mode::Pick;
}

}  // namespace

ScaledPicture read_bmp_scaled(const std::string& path, int edge) {
    limits::check_edge(edge);
    const PictureFile file(path);
    ScaledPicture result;
    result.source_identity = file.identity();
    if (file.size() == 0) return result;

    const BmpLayout layout = read_bmp_layout(file);
    result.source_width = layout.width;
    result.source_height = layout.height;
    if (layout.width == 0 || layout.height == 0) return result;

    result.fit = fit_to_square(layout.width, layout.height, edge);
    if (result.fit.width <= 0 || result.fit.height <= 0) return result;

    Sampler sampler(layout.width, layout.height, result.fit.width, result.fit.height,
                    sampling_mode(layout, edge));
    if (layout.run_length_encoded()) {
        sample_run_length_bmp(file, layout, sampler);
    } else {
        sample_uncompressed_bmp(file, layout, sampler);
    }
    result.picture = sampler.take();
    return result;
}

}  // namespace vignettory
