// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two lines of an error report, built where the failure is handled: on
// the main thread by the window's guarded routines, on the worker thread by
// the worker's, which then hand each line to the main thread on its own.

#include <string>
#include <string_view>

namespace vignettory {

struct ErrorReport {
    // The system's text for the calling thread's last-error code at the moment
    // the report was made; empty when the system has no text for the code.
    std::string system_message;
    // "Error in procedure " followed by the routine's identification.
    std::string routine_line;
};

// Reads the last-error code now, so call it first thing in the handler,
// before anything else can make a system call. `routine` is the routine's
// identification, such as "procedure TMainForm.rebild_thumb;" or
// "Tmake_thumbnails_in_folder.Execute;".
ErrorReport make_error_report(std::string_view routine);

}  // namespace vignettory
