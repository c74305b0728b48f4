// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How an icon list's pictures are numbered: the placeholder is added first,
// so every item shows picture 0 until its thumbnail is ready; thumbnails
// follow from 1 in the order they are handed over.

namespace vignettory {

inline constexpr int kPlaceholderImage = 0;

}  // namespace vignettory
