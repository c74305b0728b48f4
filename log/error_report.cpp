#include "log/error_report.h"

#include "app/main_form.h"
#include "log/core/error_report.h"

namespace vignettory {

void report_error(TMainForm& form, std::string_view routine) {
    const ErrorReport report = make_error_report(routine);
    form.AddLogLine(QString::fromStdString(report.system_message));
    form.AddLogLine(QString::fromStdString(report.routine_line));
}

}  // namespace vignettory
