// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/jpeg/jpeg_read_plan.h"

#include "thumbs/picture/limits.h"

namespace vignettory {

ReadPlan jpeg_read_plan(const PictureFile& file, int edge) {
    limits::check_edge(edge);
    ReadPlan plan;
    if (file.size() <= limits::kMaxJpegFileBytes) plan.add(0, file.size());
    return plan;
}

}  // namespace vignettory
