// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program log: the program's only record of what it does and of what
// went wrong. In memory only, never trimmed, written on the main thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <ctime>
#include <optional>

#include "platform/core/time_stamp.h"

namespace vignettory {

class ProgramLog : public QObject {
    Q_OBJECT

public:
    // Appends one entry: the local date and time in the user's formats, a
    // blank, and the message unchanged (it may be empty or hold line breaks).
    void add_line(const QString& message);

    // Reads the user's date and time formats again; later entries follow them.
    void reread_regional_formats();

    const QStringList& Entries() const { return entries_; }

signals:
    // Each entry as it is appended, for whoever follows the log as it grows.
    void entry_added(const QString& entry);

private:
    const QString& stamp_of(std::time_t moment);

    RegionalFormats formats_;
    QStringList entries_;
    // The stamp shows whole seconds, so lines written within one second
    // share it: a folder of many subfolders writes a line per folder.
    std::optional<std::time_t> stamped_moment_;
    QString stamp_;
};

}  // namespace vignettory
