// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/qt_arguments.h"

#include <array>

namespace vignettory {

// Qt takes each of these, with one dash or two, followed by its value.
bool chooses_the_display(std::string_view argument) {
    // With one dash dropped, "--platform" compares equal to "-platform".
    if (argument.substr(0, 2) == "--") argument.remove_prefix(1);
    constexpr std::array<std::string_view, 2> kept_options{"-platform", "-display"};
    for (const std::string_view option : kept_options) {
        if (argument == option) return true;
    }
    return false;
}

QtArguments::QtArguments(int argc, const char* const* argv) {
    if (argc > 0 && argv[0] != nullptr) kept_.emplace_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        // An option that comes last has no value and is dropped; a kept value is passed over by
        // ++i, never tested as an option.
        if (chooses_the_display(argv[i]) && i + 1 < argc) {
            kept_.emplace_back(argv[i]);
            kept_.emplace_back(argv[++i]);
        }
    }
    // Taken only once kept_ is complete: growing it could move the strings and leave these
    // pointers dangling.
    for (std::string& argument : kept_) pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
    argc_ = static_cast<int>(kept_.size());
}

}  // namespace vignettory
