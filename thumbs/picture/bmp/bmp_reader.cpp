// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/bmp/bmp_reader.h"

#include <algorithm>
#include <optional>

#include "thumbs/picture/bmp/bmp_layout.h"
#include "thumbs/picture/bmp/bmp_run_length.h"
#include "thumbs/picture/bmp/bmp_uncompressed.h"
#include "thumbs/picture/limits.h"
#include "thumbs/picture/pixels/sampler.h"

namespace vignettory {
namespace {

// A two-colour picture that shrinks combines the pixels under each target
// pixel, so that thin black lines survive; everything else picks.
Sampler::Mode sampling_mode(const BmpLayout& layout, int edge) {
    const bool shrinks = std::max(layout.width, layout.height) > edge;
    return layout.bits_per_pixel == 1 && shrinks ? Sampler::Mode::CombineByAnd : Sampler::Mode::Pick;
}

// The sampler for the picture's fit, or none when nothing is drawn.
std::optional<Sampler> sampler_for(const BmpLayout& layout, const Fit& fit, int edge) {
    if (layout.width == 0 || layout.height == 0 || fit.width <= 0 || fit.height <= 0) return std::nullopt;
    return std::optional<Sampler>(std::in_place, layout.width, layout.height, fit.width, fit.height,
                                  sampling_mode(layout, edge));
}

}  // namespace

ScaledPicture read_bmp_scaled(const std::string& path, int edge, DecodingTerms& terms) {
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
    // Pixels are read a piece at a time, so what a BMP holds while it is
    // sampled is the scaled picture and one piece.
    terms.reserve(result.fit.width * result.fit.height * std::int64_t{sizeof(Rgb)} + limits::kBmpReadChunk);
    std::optional<Sampler> sampler = sampler_for(layout, result.fit, edge);
    if (!sampler) return result;
    if (layout.run_length_encoded()) {
        sample_run_length_bmp(file, layout, *sampler);
    } else {
        sample_uncompressed_bmp(file, layout, *sampler);
    }
    result.picture = sampler->take();
    return result;
}

ReadPlan bmp_read_plan(const PictureFile& file, int edge) {
    limits::check_edge(edge);
    ReadPlan plan;
    if (file.size() == 0) return plan;
    const BmpLayout layout = read_bmp_layout(file);
    plan.add(0, layout.headers_end);
    plan.add(layout.table_begin, layout.table_end);
    if (layout.width == 0 || layout.height == 0) return plan;
    const std::optional<Sampler> sampler = sampler_for(layout, fit_to_square(layout.width, layout.height, edge), edge);
    if (!sampler) return plan;
    if (layout.run_length_encoded()) {
        // Runs are decoded from the start until the picture is done.
        plan.add(layout.pixels_begin, layout.pixels_end);
    } else {
        plan_uncompressed_bmp(layout, *sampler, plan);
    }
    return plan;
}

}  // namespace vignettory
