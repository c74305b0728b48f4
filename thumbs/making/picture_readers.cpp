// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/making/picture_readers.h"

#include "thumbs/picture/bmp/bmp_reader.h"
#include "thumbs/picture/files/file_extension.h"
#include "thumbs/picture/jpeg/jpeg_read_plan.h"
#include "thumbs/picture/jpeg/jpeg_reader.h"

namespace vignettory {
namespace {

// Ties each format's read function, read plan and failure text together in a constant. These live
// as long as the program, so reader_for()'s pointers stay valid and can tell formats apart in a
// cache key.
constexpr PictureReader kJpegReader{read_jpeg_scaled, jpeg_read_plan, "Error to load Jpg image "};
constexpr PictureReader kBmpReader{read_bmp_scaled, bmp_read_plan, "Error to load BMP file "};

}  // namespace

const PictureReader* reader_for(std::string_view file_name) {
    if (names_jpeg_file(file_name)) return &kJpegReader;
    if (names_bmp_file(file_name)) return &kBmpReader;
    return nullptr;
}

}  // namespace vignettory
