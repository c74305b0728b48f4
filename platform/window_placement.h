// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the program's windows first appear.

class QWidget;

namespace vignettory {

// Puts the window's top-left corner at half of the screen's width less the
// window's width, and half of its height less the window's height, neither
// below 0; then, if the window fits inside the screen's available area but
// lies partly outside it, just as far into it as it must.
void centre_on_screen(QWidget& window);

// The frame of a fixed-size dialog-like window: title bar, system menu and a
// close box, no minimise or maximise box, no sizing frame.
void make_fixed_dialog_frame(QWidget& window, int client_width, int client_height);

}  // namespace vignettory
