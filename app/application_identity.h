// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How the desktop knows the program: the application id names its desktop
// entry, its icon and its AppStream metainfo (all under desktop/), and a
// Wayland compositor matches the window to the entry by it.

#include <QIcon>

namespace vignettory {

inline constexpr char kApplicationId[] = "io.github.vignettory.Vignettory";

// The application icon at every size the program carries.
QIcon application_icon();

// Gives the application its id and its window icon; call right after the
// application object is made, before any window is shown.
void set_application_identity();

}  // namespace vignettory
