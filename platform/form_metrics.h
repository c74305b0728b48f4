// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows' font and the scale of their layout. Both windows were laid out
// in pixels for a font whose text is 13 pixels high; positions and sizes
// follow the actual font in proportion, so that nothing overlaps or is
// clipped whatever font the system picks. Qt's own high-DPI scaling converts
// these device-independent pixels for the screen.

#include <QFont>
#include <QRect>
#include <QSize>

namespace vignettory {

// The system's sans-serif font at 8 points.
QFont form_font();

class FormScale {
public:
    explicit FormScale(const QFont& font);

    int operator()(int designed_pixels) const;
    QSize size(int width, int height) const;
    QRect rect(int left, int top, int width, int height) const;

private:
    double ratio_;
};

}  // namespace vignettory
