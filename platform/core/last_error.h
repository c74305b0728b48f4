// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The calling thread's last-error code and its text, for error reports.

#include <string>

namespace vignettory {

// The C library's text for `code`, with every trailing character of code 0 to
// 32 and every trailing full stop removed; empty where the library has no
// text for the code (glibc's "Unknown error N").
std::string error_text(int code);

// error_text(errno), errno read at the moment of the call.
std::string last_error_text();

}  // namespace vignettory
