// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/last_error.h"

#include <cerrno>
#include <cstring>

namespace vignettory {
namespace {

// strerror_r comes in two flavours: the GNU one returns the text, the POSIX
// one fills the buffer and returns 0. Overloading takes whichever the C
// library declares.
[[maybe_unused]] const char* text_from(const char* gnu_result, const char*) {
    return gnu_result;
}
[[maybe_unused]] const char* text_from(int posix_result, const char* buffer) {
    return posix_result == 0 ? buffer : nullptr;
}

bool is_trimmed_away(char c) {
    return static_cast<unsigned char>(c) <= 32 || c == '.';
}

}  // namespace

std::string error_text(int code) {
    // glibc invents "Unknown error N" for codes it does not know; only codes
    // with a name have a text of their own.
    if (::strerrorname_np(code) == nullptr) return {};
    char buffer[256] = {};
    const char* text = text_from(::strerror_r(code, buffer, sizeof buffer), buffer);
    if (text == nullptr) return {};
    std::string result(text);
    while (!result.empty() && is_trimmed_away(result.back())) result.pop_back();
    return result;
}

std::string last_error_text() {
    const int code = errno;
    return error_text(code);
}

}  // namespace vignettory
