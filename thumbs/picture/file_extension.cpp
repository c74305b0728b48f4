/*
 * Tells JPEG and BMP files by the end of their name alone, with ASCII capitals lowered before the
 * comparison.
 */
#include "thumbs/picture/file_extension.h"

namespace vignettory {

std::string lowered_extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    if (dot == std::string_view::npos) return {};
    // The dot stays in: "a.tar.GZ" gives ".gz", which is why the names compared below start with
    // one.
    std::string extension(file_name.substr(dot));
    for (char& c : extension) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

bool names_jpeg_file(std::string_view file_name) {
    const std::string extension = lowered_extension(file_name);
    return extension == ".jpg" || extension == ".jpeg";
}

bool names_bmp_file(std::string_view file_name) {
    return lowered_extension(file_name) == ".bmp";
}

}  // namespace vignettory
