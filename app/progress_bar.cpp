// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/progress_bar.h"

#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QStylePainter>

namespace vignettory {

void TProgressBar::paintEvent(QPaintEvent* event) {
    if (minimum() != maximum()) {
        QProgressBar::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    // Only the option filled from the bar changes: 0 of 1 makes the style draw an empty bar, where
    // equal bounds mean busy; the bar's own range stays.
    option.minimum = 0;
    option.maximum = 1;
    option.progress = 0;
    painter.drawControl(QStyle::CE_ProgressBar, option);
}

}  // namespace vignettory
