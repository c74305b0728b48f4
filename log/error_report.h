// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The error-report convention of the main thread's guarded routines: the
// system's text for the last-error code, then "Error in procedure " and the
// routine's identification, both through AddLogLine. The failure then counts
// as handled; the user is not told.
//
//     try {
//         ...
//     } catch (...) {
//         report_error(*this, "procedure TMainForm.rebild_thumb;");
//     }

#include <string_view>

namespace vignettory {

class LogLineWriter;

// Reads the last-error code at once, so call it first thing in the handler.
void report_error(LogLineWriter& log, std::string_view routine);

}  // namespace vignettory
