// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/utf8_sequence.h"

#include <cstddef>
#include <string_view>

namespace vignettory {
namespace {

// Decodes a single UTF-8 sequence from raw bytes. The lead byte settles the length and the range
// allowed for the second byte, the bytes after it are checked, and only then is the code point put
// together and stored, so a rejected sequence leaves the caller's value alone.
bool continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
    return byte >= low && byte <= high;
}

}  // namespace

std::size_t utf8_sequence_at(std::string_view bytes, std::size_t at, char32_t& code_point) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length = 0;
    // The bounds of the second byte rule out overlong forms, surrogates and
    // code points above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    // The length test comes first, so a sequence cut off by the end is refused before its missing
    // bytes are read.
    if (left < length || !continuation(byte(1), low, high)) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!continuation(byte(i))) return 0;
    }
    // The shifted mask keeps the lead's payload bits. For E2 82 AC it is 0x0F, leaving 2; the loop
    // then makes 0x82 and 0x20AC.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) value = (value << 6) | (byte(i) & 0x3F);
    code_point = value;
    return length;
}

}  // namespace vignettory
