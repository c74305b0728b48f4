// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/form_metrics.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <cmath>

namespace vignettory {
namespace {

constexpr int kDesignedTextHeight = 13;

}  // namespace

QFont form_font() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

FormScale::FormScale(const QFont& font)
    : ratio_(static_cast<double>(QFontMetrics(font).height()) / kDesignedTextHeight) {}

int FormScale::operator()(int designed_pixels) const {
    return static_cast<int>(std::lround(designed_pixels * ratio_));
}

QSize FormScale::size(int width, int height) const {
    return {(*this)(width), (*this)(height)};
}

QRect FormScale::rect(int left, int top, int width, int height) const {
    // Scale the edges rather than the extents, so that controls that touch or
    // line up in the design still do after rounding.
    const int scaled_left = (*this)(left);
    const int scaled_top = (*this)(top);
    return QRect(scaled_left, scaled_top, (*this)(left + width) - scaled_left,
                 (*this)(top + height) - scaled_top);
}

}  // namespace vignettory
