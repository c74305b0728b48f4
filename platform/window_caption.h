// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's caption exactly as given. Qt reads "[*]" in a window title as
// the place of its "modified" marker and leaves it out, so a folder path
// holding those three characters would lose them from the title bar.

#include <QString>

class QWidget;

namespace vignettory {

// Shows `caption` in the window's title bar, "[*]" included.
void set_window_caption(QWidget& window, const QString& caption);

}  // namespace vignettory
