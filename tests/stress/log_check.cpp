// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/log_check.h"

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "tests/support/main_window.h"
#include "thumbs/making/thumbnail_routine.h"

namespace vignettory::stress {
namespace {

bool is_ordinary(const QString& message) {
    for (const char* prefix : {"Program begin to start ...", "Program runing", "Current_folder_path: \"",
                               "Add new folder tree node \"", "Get subfolders of \""}) {
        if (message.startsWith(QLatin1String(prefix))) return true;
    }
    return false;
}

}  // namespace

// A folder change made while the worker writes a report logs its own line
// first, and the worker's remaining lines follow it, so ordinary lines may
// come between a report's lines.
int unexpected_log_lines(const TMainForm& form, const StressFolders& folders) {
    QStringList others;
    for (const QString& message : test::messages_of(form)) {
        if (!is_ordinary(message)) others.append(message);
    }
    const QString report_line = QString::fromLatin1(kProcessImageReportLine);
    std::vector<bool> explained(static_cast<std::size_t>(others.size()), false);
    for (qsizetype i = 1; i + 1 < others.size(); ++i) {
        if (others[i] != report_line || !others[i + 1].startsWith(QLatin1String("Error to load "))) continue;
        if (!folders.may_fail(others[i + 1].section(u' ', -1).toStdString())) continue;
        for (qsizetype line = i - 1; line <= i + 1; ++line) explained[static_cast<std::size_t>(line)] = true;
    }
    int unexpected = 0;
    for (qsizetype i = 0; i < others.size(); ++i) {
        if (explained[static_cast<std::size_t>(i)]) continue;
        std::printf("unexpected log line: %s\n", qPrintable(others[i]));
        ++unexpected;
    }
    return unexpected;
}

}  // namespace vignettory::stress
