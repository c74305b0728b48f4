// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading file names as UTF-8 without trusting them: a name is bytes, and
// only a well-formed sequence counts as a character.

#include <cstddef>
#include <string_view>

namespace vignettory {

// The length of the well-formed UTF-8 sequence that starts `bytes[at]`
// (Unicode's table 3-7: no overlong forms, no surrogates, nothing past
// U+10FFFF), with its code point in `code_point`; 0 where the byte there
// starts none, `code_point` then unchanged. `at` is inside `bytes`.
std::size_t utf8_sequence_at(std::string_view bytes, std::size_t at, char32_t& code_point);

}  // namespace vignettory
