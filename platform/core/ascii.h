// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lower-casing of ASCII letters alone: every other byte, UTF-8 sequences
// included, stays as it is, whatever the locale.

#include <string>

namespace vignettory {

inline constexpr char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string text) {
    for (char& c : text) c = ascii_lower(c);
    return text;
}

}  // namespace vignettory
