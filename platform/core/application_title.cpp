// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/application_title.h"

#include <cstddef>

#include "platform/core/ascii.h"

namespace vignettory {

// Cuts the folder off before looking for a full stop, so "/opt/v1.2/APP" gives "App" and not a
// piece of the folder's name.
std::string application_title(const std::string& executable_path) {
    const std::size_t folder_end = executable_path.rfind('/');
    std::string title = folder_end == std::string::npos
        ? executable_path
        : executable_path.substr(folder_end + 1);
    // Without a full stop, find returns npos and substr keeps the whole name.
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        title[i] = ascii_lower(title[i]);
    }
    return title;
}

}  // namespace vignettory
