// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Ending on request. A session that ends, or a script that is done with the
// program, sends SIGTERM; by default that kills the process on the spot. The
// program instead closes its windows, so it ends the way it does when the
// user closes the main window: the worker stopped, the log's last line
// written, every window destroyed in order.

namespace vignettory {

// From now on SIGTERM closes every window of the application. Call once the
// application object exists.
void close_windows_on_termination_request();

}  // namespace vignettory
