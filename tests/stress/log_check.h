// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's log against what a stress run may write to it.

#include "app/main_form.h"
#include "tests/stress/stress_folders.h"

namespace vignettory::stress {

// The log lines that are neither ordinary nor part of a load failure's report
// for a file that may fail; each is printed.
int unexpected_log_lines(const TMainForm& form, const StressFolders& folders);

}  // namespace vignettory::stress
