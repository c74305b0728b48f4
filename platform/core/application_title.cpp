#include "platform/core/application_title.h"

namespace vignettory {

std::string application_title(const std::string& executable_path) {
    const std::size_t folder_end = executable_path.rfind('/');
    std::string title = folder_end == std::string::npos
        ? executable_path
        : executable_path.substr(folder_end + 1);
    title = title.substr(0, title.find('.'));
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}

}  // namespace vignettory
