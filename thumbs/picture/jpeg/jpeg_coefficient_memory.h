// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libjpeg's arrays of coefficients in memory of this program's own. A file of
// several scans holds every coefficient of the picture until its last scan:
// a few hundred megabytes for a large photograph, which libjpeg's memory
// manager takes from malloc in small pages. Here each large array gets a
// mapping of its own (mapped_memory.h), so that giving it back, on whatever
// thread and at whatever priority, holds up no other thread's mapping of
// memory for long. Smaller arrays, and all else, stay with libjpeg.

#include <cstddef>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <array>

#include <jpeglib.h>

#include "thumbs/picture/files/mapped_memory.h"

namespace vignettory {

class JpegCoefficientMemory {
public:
    // Takes over the large block arrays of `info`, whose memory manager must
    // have been made and whose client_data must lead to the session that
    // holds this (jpeg_session.h). The memory goes with libjpeg's image pool.
    void take_over(jpeg_decompress_struct& info);

    // libjpeg's memory manager, as it was before take_over().
    const jpeg_memory_mgr& libjpeg() const { return libjpeg_; }

    struct Array {
        JDIMENSION blocks_per_row = 0;
        JDIMENSION rows = 0;
        JDIMENSION most_rows_at_once = 0;
        JBLOCKROW* row_starts = nullptr;  // in libjpeg's image pool
        MappedMemory memory;
    };
    // One array per component at most; a decoder asks for no more.
    std::array<Array, MAX_COMPONENTS> arrays;
    std::size_t arrays_in_use = 0;

    // The array behind `handle`, or none when libjpeg made it.
    Array* own(jvirt_barray_ptr handle);
    void give_back();

private:
    jpeg_memory_mgr libjpeg_{};
};

}  // namespace vignettory
