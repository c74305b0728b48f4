// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which reader a file name asks for, judged by its extension alone.

#include <string>
#include <string_view>

namespace vignettory {

// The name from its last dot to its end, dot included, lower-cased; empty when
// the name has no dot. Names are bytes in no particular encoding, so only the
// ASCII letters are lowered: the extensions compared with it are ASCII, and no
// other byte could ever lower into one of their letters.
std::string lowered_extension(std::string_view file_name);

bool names_jpeg_file(std::string_view file_name);  // ".jpg" or ".jpeg"
bool names_bmp_file(std::string_view file_name);   // ".bmp"

}  // namespace vignettory
