// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whoever keeps the program log, as the components see it: they write lines
// to it without knowing which window keeps it.

#include <QString>

namespace vignettory {

class LogLineWriter {
public:
    // Appends the time stamp, a blank and the message to the program log as
    // one entry. Main thread only.
    virtual void AddLogLine(const QString& message) = 0;

protected:
    ~LogLineWriter() = default;
};

}  // namespace vignettory
