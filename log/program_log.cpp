#include "log/program_log.h"

namespace vignettory {

void ProgramLog::AddLine(const QString& message) {
    const std::tm now = local_time_now();
    const QString entry = QString::fromLocal8Bit(time_stamp(now, formats_)) + u' ' + message;
    entries_.append(entry);
    emit EntryAdded(entry);
}

void ProgramLog::RereadRegionalFormats() {
    formats_.reread();
}

}  // namespace vignettory
