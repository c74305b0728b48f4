// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of the program log: writing to it and showing it.

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>
#include <stdexcept>

#include "app/main_form.h"
#include "log/log_form.h"
#include "log/program_log.h"

namespace vignettory {
namespace {

// Every entry followed by a line break, the last one too, so the text box
// shows an empty last line. The box keeps line breaks as "\n" on this
// system, so that is what the text uses.
QString joined_for_display(const QStringList& entries) {
    QString text;
    qsizetype length = 0;
    for (const QString& entry : entries) length += entry.size() + 1;
    text.reserve(length);
    for (const QString& entry : entries) {
        text += entry;
        text += u'\n';
    }
    return text;
}

}  // namespace

void TMainForm::AddLogLine(const QString& message) {
    if (!Program_log) throw std::logic_error("The program log is not open");
    Program_log->add_line(message);
}

void TMainForm::ShowLog_ButtonClick() {
    if (!Program_log) throw std::logic_error("The program log is not open");
    if (LogForm == nullptr) throw std::logic_error("The log window does not exist");
    const QString text = joined_for_display(Program_log->Entries());
    // Left untouched when it already holds the log, so that it keeps its
    // scroll position; anything typed into it is discarded.
    LogForm->put_text(text);
    LogForm->exec();
}

}  // namespace vignettory
