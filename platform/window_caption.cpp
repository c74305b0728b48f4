// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window_caption.h"

#include <QWidget>

namespace vignettory {

void set_window_caption(QWidget& window, const QString& caption) {
    // Qt shows "[*][*]" as one literal "[*]". The marker text cannot overlap
    // itself, so doubling every occurrence makes each run even, and Qt
    // halves it again.
    QString escaped = caption;
    escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    window.setWindowTitle(escaped);
}

}  // namespace vignettory
