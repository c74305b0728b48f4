// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/core/error_report.h"

#include "platform/core/last_error.h"

namespace vignettory {

// Takes the last-error text before building the routine line, because string work may allocate and
// so change the code.
ErrorReport make_error_report(std::string_view routine) {
    ErrorReport report;
    report.system_message = last_error_text();
    report.routine_line = "Error in procedure ";
    report.routine_line += routine;
    return report;
}

}  // namespace vignettory
