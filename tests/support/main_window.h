// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For window tests: a main window as the program starts it, and what its
// program log says.

#include <QRegularExpression>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

#include "app/main_form.h"
#include "log/program_log.h"
#include "platform/desktop_files.h"
#include "thumbs/list_view.h"
#include "thumbs/making/making_options.h"
#include "tree/tree_options.h"

namespace vignettory::test {

// Items' files go to `open_url`; by default to the desktop, as in the
// program. `making` steers how the thumbnails are made (the decoders, the
// routine, the cache's settle time); `tree` how the folder tree inserts its
// nodes and reads its folders.
inline std::unique_ptr<TMainForm> created_form(DesktopOpener open_url = open_with_desktop, MakingOptions making = {},
                                               TreeOptions tree = {}) {
    auto form = std::make_unique<TMainForm>(std::move(open_url), std::move(making), TListView::ImagesCheck{},
                                            std::move(tree));
    form->FormCreate();
    return form;
}

inline std::unique_ptr<TMainForm> created_form(MakingOptions making) {
    return created_form(open_with_desktop, std::move(making));
}

inline std::unique_ptr<TMainForm> created_form(TreeOptions tree) {
    return created_form(open_with_desktop, {}, std::move(tree));
}

// A log entry without its time stamp. Under the C locale the stamp is
// "MM/DD/YY HH:MM:SS", or the date alone at midnight.
inline QString message_of(const QString& entry) {
    static const QRegularExpression stamp(
        QStringLiteral("^\\d\\d/\\d\\d/\\d\\d( \\d\\d:\\d\\d:\\d\\d)? "));
    const QRegularExpressionMatch match = stamp.match(entry);
    return match.hasMatch() ? entry.mid(match.capturedLength()) : "NO STAMP: " + entry;
}

// The messages of the log's entries from `first` on.
inline QStringList messages_of(const TMainForm& form, qsizetype first = 0) {
    QStringList messages;
    const QStringList& entries = form.program_log()->Entries();
    for (qsizetype i = first; i < entries.size(); ++i) messages.append(message_of(entries[i]));
    return messages;
}

}  // namespace vignettory::test
