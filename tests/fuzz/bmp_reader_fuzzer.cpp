// SPDX-License-Identifier: GPL-3.0-or-later
// The BMP reader on arbitrary bytes, at an edge that shrinks most inputs (and
// combines two-colour ones) and at one that enlarges them. A LoadError is the
// expected way to refuse; anything else escaping, a crash, a sanitizer report
// or a result that breaks the reader's promises is a finding.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/support/scratch_folder.h"
#include "thumbs/picture/bmp/bmp_reader.h"
#include "thumbs/picture/pixels/fitting.h"

namespace {

// Every input goes through a file, since the readers take file paths.
const vignettory::test::ScratchFolder scratch(vignettory::test::memory_backed_folder());

void check_promises(const vignettory::ScaledPicture& result, int edge) {
    if (result.source_width < 0 || result.source_height < 0) std::abort();
    // A side of 0 (an empty file, or a header that says so) gives no picture.
    if (result.source_width == 0 || result.source_height == 0) {
        if (!result.picture.empty()) std::abort();
        return;
    }
    const vignettory::Fit fit =
        vignettory::fit_to_square(result.source_width, result.source_height, edge);
    if (result.fit.width != fit.width || result.fit.height != fit.height ||
        result.fit.left != fit.left || result.fit.top != fit.top) {
        std::abort();
    }
    if (fit.width == 0 || fit.height == 0) {
        if (!result.picture.empty()) std::abort();
    } else if (result.picture.width() != fit.width || result.picture.height() != fit.height) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    scratch.write("x.bmp", data, size);
    for (const int edge : {3, 200}) {
        try {
            check_promises(vignettory::read_bmp_scaled(scratch.path() + "x.bmp", edge), edge);
        } catch (const vignettory::LoadError&) {
        }
    }
    return 0;
}
