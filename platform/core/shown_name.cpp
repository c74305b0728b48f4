// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/core/shown_name.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vignettory {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

void append_hex(std::string& shown, char prefix, unsigned value, int digits) {
    shown += '\\';
    shown += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) shown += kHexDigits[(value >> shift) & 0xfu];
}

bool is_continuation(unsigned char byte) {
    return (byte & 0xc0u) == 0x80u;
}

// The length of the valid UTF-8 sequence at the start of `bytes`, or 0. The
// bounds of the second byte rule out overlong forms, surrogates and code
// points above U+10FFFF.
std::size_t sequence_length(std::string_view bytes) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < low || second > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(static_cast<unsigned char>(bytes[i]))) return 0;
    }
    return length;
}

char32_t code_point_of(std::string_view sequence) {
    static constexpr unsigned kLeadMask[] = {0, 0x7f, 0x1f, 0x0f, 0x07};
    char32_t code = static_cast<unsigned char>(sequence[0]) & kLeadMask[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i) {
        code = (code << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3fu);
    }
    return code;
}

bool misleads(char32_t code) {
    return (code >= 0x80 && code <= 0x9f) || code == 0x061c || code == 0x200e || code == 0x200f ||
           code == 0x2028 || code == 0x2029 || (code >= 0x202a && code <= 0x202e) ||
           (code >= 0x2066 && code <= 0x2069);
}

// Characters that show as nothing at all, so that "a.jpg" and the same name
// with one of them inside would look alike: what Unicode marks as ignorable
// where it is not supported (Default_Ignorable_Code_Point), the format
// characters among them, and so the unassigned code points of those ranges
// too, which no font draws.
struct CodeRange {
    char32_t first;
    char32_t last;
};

constexpr CodeRange kInvisible[] = {
    {0x00ad, 0x00ad},    // soft hyphen
    {0x034f, 0x034f},    // combining grapheme joiner
    {0x115f, 0x1160},    // Hangul fillers
    {0x17b4, 0x17b5},    // Khmer inherent vowels
    {0x180b, 0x180f},    // Mongolian variation selectors and vowel separator
    {0x200b, 0x200d},    // zero-width space, non-joiner and joiner
    {0x2060, 0x206f},    // word joiner, invisible operators, deprecated format characters
    {0x3164, 0x3164},    // Hangul filler
    {0xfe00, 0xfe0f},    // variation selectors
    {0xfeff, 0xfeff},    // zero-width no-break space
    {0xffa0, 0xffa0},    // halfwidth Hangul filler
    {0xfff0, 0xfff8},    // reserved before the specials
    {0x1bca0, 0x1bca3},  // shorthand format controls
    {0x1d173, 0x1d17a},  // musical beams, ties and phrases
    {0xe0000, 0xe0fff},  // tag characters, variation selectors supplement
};

bool invisible(char32_t code) {
    for (const CodeRange& range : kInvisible) {
        if (code >= range.first && code <= range.last) return true;
    }
    return false;
}

// \u and four hex digits, or \U and eight past U+FFFF, so that no escape
// reads as a shorter one followed by digits of the name.
void append_code_point(std::string& shown, char32_t code) {
    if (code > 0xffff) {
        append_hex(shown, 'U', static_cast<unsigned>(code), 8);
    } else {
        append_hex(shown, 'u', static_cast<unsigned>(code), 4);
    }
}

void append_ascii(std::string& shown, char c) {
    switch (c) {
    case '\t': shown += "\\t"; return;
    case '\n': shown += "\\n"; return;
    case '\r': shown += "\\r"; return;
    case '\\': shown += "\\\\"; return;
    default: break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
        append_hex(shown, 'x', byte, 2);
    } else {
        shown += c;
    }
}

}  // namespace

std::string shown_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const auto lead = static_cast<unsigned char>(name[0]);
        std::size_t used = 1;
        if (lead < 0x80) {
            append_ascii(shown, name[0]);
        } else if (const std::size_t length = sequence_length(name); length == 0) {
            append_hex(shown, 'x', lead, 2);
        } else {
            const std::string_view sequence = name.substr(0, length);
            const char32_t code = code_point_of(sequence);
            if (misleads(code) || invisible(code)) {
                append_code_point(shown, code);
            } else {
                shown += sequence;
            }
            used = length;
        }
        name.remove_prefix(used);
    }
    return shown;
}

}  // namespace vignettory
