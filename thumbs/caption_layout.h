// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a caption is laid out under its picture: wrapped to the item's width,
// at a space where the name has one and inside a word where it must, as an
// icon view wraps its labels; a name that fits its lines only when broken
// inside its words is broken there. A name that needs more lines than it is
// given shows its first lines as they wrap and, on the last, an ellipsis and
// as much of the name's end as fits: it is the end of a camera's or phone's
// file name that tells one picture from the next (IMG_20240502_103144.jpg,
// IMG_20240502_103210.jpg), and the extension says what the file is.

#include <QFont>
#include <QString>
#include <QStringList>
#include <limits>

namespace vignettory {

// The lines an item's caption has under its picture; the current item shows
// its caption on as many lines as it needs.
inline constexpr int kCaptionLines = 2;
inline constexpr int kEveryLine = std::numeric_limits<int>::max();

// `caption` in `font` on lines at most `width` pixels wide, at most
// `max_lines` of them (at least one). Unless the last line is elided, the
// lines joined give back `caption` exactly. A line ends after the spaces
// where it breaks at a space.
QStringList caption_lines(const QString& caption, const QFont& font, int width, int max_lines);

}  // namespace vignettory
