// SPDX-License-Identifier: GPL-3.0-or-later
// The icon list's items hand their files to the desktop: a double click or
// Enter opens an item's file with the desktop's default application for it,
// and an item dragged out offers its file to the program it is dropped on.
// Only regular files go; the program itself writes nothing.

#include <QAbstractItemView>
#include <QModelIndex>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>

#include "app/event_handler.h"
#include "app/main_form.h"
#include "platform/core/last_error.h"
#include "platform/core/regular_file_check.h"
#include "platform/core/shown_name.h"
#include "platform/core/stall_limits.h"
#include "platform/desktop_files.h"
#include "thumbs/list_view.h"

namespace vignettory {

void TMainForm::connect_item_handlers() {
    ListView->offer_files(*this);
    // Qt activates an item on a double click, or on a single one where the
    // desktop asks for that, and on Enter.
    connect(ListView, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        run_event_handler([this, index] { ListViewActivate(index.row()); });
    });
}

void TMainForm::ListViewActivate(int row) {
    if (row < 0 || row >= ListView->Items().count()) return;
    const std::string path = Listed_folder_path + ListView->Items().file_name(row);
    std::optional<QString> refusal = refusal_for(path);
    if (!refusal && !Open_url(file_url(path))) {
        refusal = QStringLiteral("the desktop started no application for it");
    }
    if (refusal) {
        AddLogLine(QStringLiteral("Cannot open file \"") + QString::fromStdString(shown_name(path)) +
                   QStringLiteral("\": ") + *refusal);
    }
}

QUrl TMainForm::offered_file(int row) noexcept {
    try {
        if (row < 0 || row >= ListView->Items().count()) return {};
        const std::string path = Listed_folder_path + ListView->Items().file_name(row);
        return refusal_for(path) ? QUrl() : file_url(path);
    } catch (...) {
        return {};
    }
}

// The file is looked at where the medium may stall, so no longer than the
// main thread may wait on a medium.
std::optional<QString> TMainForm::refusal_for(const std::string& path) {
    const FileCheck check = check_regular_file(path, limits::kMediumWait);
    switch (check.kind) {
    case FileKind::regular:
        return std::nullopt;
    case FileKind::other:
        return QStringLiteral("not a regular file");
    case FileKind::no_answer:
        return QStringLiteral("its medium does not answer");
    case FileKind::unreadable:
        break;
    }
    const std::string text = error_text(check.error);
    return text.empty() ? QStringLiteral("it cannot be looked at") : QString::fromStdString(text);
}

}  // namespace vignettory
