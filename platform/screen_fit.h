// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Fixed-size windows on screens too small for them. A window keeps the size
// of its design wherever that fits inside the available area of its screen
// (the screen less the desktop's panels); where it does not, as at a scale of
// 2 on a 1920x1080 screen, it takes the largest size that fits there, its
// frame included, and keeps that size fixed. Whenever the window changes
// screen, or its screen changes size, available area or resolution (the
// desktop's scale), the size is chosen again.

#include <QMargins>
#include <QSize>
#include <functional>

class QWidget;

namespace vignettory {

// The largest client size, no larger than `designed`, whose window with a
// frame of `frame` fits inside `room`; each side on its own. Never smaller
// than `smallest`: on a screen too small even for that the window stays at
// `smallest`.
QSize largest_fitting_size(QSize designed, QSize smallest, QSize room, QMargins frame);

// Gives the window the size that fits its screen now, and again as described
// above. `lay_out` places the window's controls for a client area of the
// given size; it runs now and after every change of the window's size, and
// must not throw.
void keep_fitting_its_screen(QWidget& window, QSize designed, QSize smallest,
                             std::function<void(QSize)> lay_out);

}  // namespace vignettory
