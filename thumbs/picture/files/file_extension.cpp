// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbs/picture/files/file_extension.h"

#include <cstddef>
#include <utility>

#include "platform/core/ascii.h"

namespace vignettory {

// Cuts a name at its last dot and lowers the rest, so that both tests compare a whole extension:
// "a.b.JPG" gives ".jpg", while a name ending in a dot gives "." and matches neither test.
std::string lowered_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return {};
    std::string extension(file_name.substr(dot));
    return ascii_lower(std::move(extension));
}

bool names_jpeg_file(std::string_view file_name) {
    const std::string extension = lowered_extension(file_name);
    return extension == ".jpg" || extension == ".jpeg";
}

bool names_bmp_file(std::string_view file_name) {
    return lowered_extension(file_name) == ".bmp";
}

}  // namespace vignettory
