#pragma once
// Opening the display. QApplication aborts the whole process when its
// platform plugin cannot connect; the program instead says so in one line on
// stderr and ends with a failure code.

#include <QApplication>
#include <memory>

namespace vignettory {

inline constexpr int kNoDisplayExitCode = 1;

// The application object on an open display. Where there is no display to
// open, prints one line and ends the process with kNoDisplayExitCode.
std::unique_ptr<QApplication> open_display(int& argc, char** argv);

}  // namespace vignettory
