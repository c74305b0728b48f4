// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opening the display. QApplication aborts the whole process when its
// platform plugin cannot start; the program instead says why on stderr, in
// Qt's own words (which plugin, what failed), and ends with a failure code.

#include <QApplication>
#include <memory>

namespace vignettory {

inline constexpr int kNoDisplayExitCode = 1;

// The application object on an open display. Where there is no display to
// open, or the platform plugin fails, says why on stderr and ends the process
// with kNoDisplayExitCode.
std::unique_ptr<QApplication> open_display(int& argc, char** argv);

}  // namespace vignettory
