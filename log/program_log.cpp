// SPDX-License-Identifier: GPL-3.0-or-later
#include "log/program_log.h"

#include <QString>

namespace vignettory {

// Stores the entry before emitting it, so a directly connected slot already finds it in Entries().
void ProgramLog::add_line(const QString& message) {
    const QString entry = stamp_of(std::time(nullptr)) + u' ' + message;
    entries_.append(entry);
    emit entry_added(entry);
}

void ProgramLog::reread_regional_formats() {
    formats_.reread();
    // Otherwise lines within the same second would keep the old format.
    stamped_moment_.reset();
}

const QString& ProgramLog::stamp_of(std::time_t moment) {
    // An empty optional equals no time, so the first call formats.
    if (moment != stamped_moment_) {
        stamp_ = QString::fromLocal8Bit(time_stamp(local_time_of(moment), formats_));
        stamped_moment_ = moment;
    }
    return stamp_;
}

}  // namespace vignettory
