// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a file or folder name is shown: in captions, tree nodes, the title bar
// and the program log. A name is a run of bytes; most are UTF-8 text and show
// as they are. Some would deceive the eye: a line break splits a log line or
// a tree node in two, a right-to-left override shows "rtl-\u202egpj.exe" as
// "rtl-exe.jpg", bytes that are not UTF-8 would all show as the same
// replacement character, and a zero-width space hides inside a name. Those
// show escaped, and so does the backslash that escapes begin with, so what is
// seen is the name itself; the name's bytes stay untouched for every file
// operation.

#include <string>
#include <string_view>

namespace vignettory {

// `name` as valid UTF-8 text for display:
// - tab, line feed and carriage return as \t, \n and \r; every other C0
//   control and DEL as \x followed by two hex digits (ESC as \x1b);
// - the C1 controls (U+0080 to U+009F), the line and paragraph separators
//   (U+2028, U+2029) and the bidirectional controls (U+061C, U+200E, U+200F,
//   U+202A to U+202E, U+2066 to U+2069) as \u followed by four hex digits;
// - the characters that show as nothing (U+00AD, U+034F, U+115F, U+1160,
//   U+17B4, U+17B5, U+180B to U+180F, U+200B to U+200D, U+2060 to U+206F
//   but for the bidirectional controls among them, U+3164, U+FE00 to
//   U+FE0F, U+FEFF, U+FFA0, U+FFF0 to U+FFF8) as \u followed by four hex
//   digits, too, and those past U+FFFF (U+1BCA0 to U+1BCA3, U+1D173 to
//   U+1D17A, the tag characters and the variation selectors supplement in
//   U+E0000 to U+E0FFF) as \U followed by eight;
// - each byte that is not part of a valid UTF-8 sequence as \x and its two
//   hex digits, so "caf\xe9.jpg" and "caf\xe8.jpg" differ;
// - the backslash as \\, so that a name spelled "caf\xe9.jpg" differs from
//   one holding the byte 0xE9;
// - everything else as it is.
// Hex digits are lower case.
std::string shown_name(std::string_view name);

}  // namespace vignettory
