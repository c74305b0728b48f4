// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The worker's progress bar. Its range is 0 to the last item's position, so a
// folder with one file or none gives 0 to 0, which QProgressBar draws as an
// endlessly moving busy indicator; this bar draws it empty, as nothing is
// left to follow.

#include <QPaintEvent>
#include <QProgressBar>

namespace vignettory {

class TProgressBar : public QProgressBar {
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace vignettory
