// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Everything libjpeg points into while one picture is decoded, for the
// decoder and the parts of it that libjpeg calls back.

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first

#include <jpeglib.h>

#include "thumbs/picture/files/decoding_terms.h"
#include "thumbs/picture/jpeg/jpeg_coefficient_memory.h"
#include "thumbs/picture/pixels/orientation.h"

namespace vignettory {

// At one fixed address on the heap, owned by the decoder, so no frame that
// libjpeg's error exit jumps over owns it.
struct JpegSession {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jpeg_progress_mgr progress{};
    std::jmp_buf on_fatal_error{};
    char message[JMSG_LENGTH_MAX]{};
    // Set by the first APP1 segment with Exif data, or once the header is read.
    bool exif_looked_at = false;
    Orientation orientation = Orientation::Normal;
    // Asked between pieces of libjpeg's work whether the picture is still
    // wanted; set when it was not, so the jump out is no load failure.
    const DecodingTerms* terms = nullptr;
    bool abandoned = false;
    JpegCoefficientMemory coefficients;

    // The guard of the decompressor: safe also when jpeg_create_decompress
    // never ran or failed half-way, since libjpeg checks what it allocated.
    ~JpegSession() { jpeg_destroy_decompress(&info); }
};

// The session whose decompressor calls back; its client_data leads there.
inline JpegSession& session_of(j_common_ptr info) {
    return *static_cast<JpegSession*>(info->client_data);
}

}  // namespace vignettory
