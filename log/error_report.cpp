// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/error_report.h"

#include <QString>

#include "log/core/error_report.h"
#include "log/log_line_writer.h"

namespace vignettory {

// Finishes the whole report before the first AddLogLine, so that nothing done while logging can
// alter the error code reported.
void report_error(LogLineWriter& log, std::string_view routine) {
    const ErrorReport report = make_error_report(routine);
    log.AddLogLine(QString::fromStdString(report.system_message));
    log.AddLogLine(QString::fromStdString(report.routine_line));
}

}  // namespace vignettory
