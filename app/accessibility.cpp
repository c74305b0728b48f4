// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QObject>
#include <QString>

#include "app/main_form.h"
#include "app/progress_bar.h"
#include "platform/current_item.h"
#include "thumbs/list_view.h"
#include "tree/tree_view.h"

namespace vignettory {
namespace {

// A plain top-level QWidget reaches AT-SPI as a nameless "filler"; as a
// window it becomes a frame named by its caption, as a screen reader expects
// of an application's main window.
QAccessibleInterface* main_window_as_frame(const QString&, QObject* object) {
    if (auto* form = qobject_cast<TMainForm*>(object)) {
        return new QAccessibleWidget(form, QAccessible::Window);
    }
    return nullptr;
}

// Qt keeps the first interface it makes for a widget until the widget goes,
// and newer releases make one while the window is still being built (for
// its title, say). So the factory must be there before any window is: it is
// installed as soon as the application object exists.
void install_window_roles() {
    QAccessible::installFactory(main_window_as_frame);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(install_window_roles)

void describe_for_assistive_technology(TMainForm& form) {
    form.TreeView->setAccessibleName(QStringLiteral("Folders"));
    // The tree's header is hidden, yet AT-SPI still offers it as a column
    // header; unnamed it would read as Qt's default caption, "1".
    form.TreeView->setHeaderLabel(QStringLiteral("Folders"));
    // A screen reader selects a node through the node's own "Toggle" action.
    // For a tree that selects whole rows, Qt hands that on as the row's
    // number among its siblings, which names another node wherever the node
    // is not at the top level. Selecting items, which in a one-column tree
    // looks the same, keeps the node itself.
    form.TreeView->setSelectionBehavior(QAbstractItemView::SelectItems);
    form.ListView->setAccessibleName(QStringLiteral("Files"));
    form.ProgressBar->setAccessibleName(QStringLiteral("Thumbnails made"));
    // The label names the selector for a screen reader, which on Linux reads
    // the selector's own name as its chosen entry.
    form.Select_thumb_size_Label->setBuddy(form.thumb_size_ComboBox);
    form.thumb_size_ComboBox->view()->setAccessibleName(QStringLiteral("Sizes"));
    keep_a_current_item(*form.TreeView);
    keep_a_current_item(*form.ListView);
}

}  // namespace vignettory
