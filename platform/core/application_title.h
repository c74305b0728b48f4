// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The application title that captions the program's message boxes.

#include <string>

namespace vignettory {

// The executable's file name without its folder and without everything from
// its first full stop on, every letter after the first in lower case:
// "/opt/VIGNETTORY.release.bin" gives "Vignettory". Only ASCII letters change
// case, so a name that is not valid UTF-8 keeps its bytes.
std::string application_title(const std::string& executable_path);

}  // namespace vignettory
