// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, at the positions of its design (pixels for a
// font whose text is 13 pixels high, scaled to the actual font), and the
// handlers bound to them.

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <string>
#include <vector>

#include "app/event_handler.h"
#include "app/main_form.h"
#include "app/progress_bar.h"
#include "platform/form_metrics.h"
#include "thumbs/list_view.h"
#include "thumbs/thumb_sizes.h"
#include "tree/folder_listings.h"
#include "tree/tree_view.h"

namespace vignettory {

void TMainForm::create_controls(const FormScale& scale) {
    create_top_row(scale);

    TreeView = new TTreeView(this);
    TreeView->setGeometry(scale.rect(8, 32, 281, 545));
    TreeView->setIndentation(scale(19));

    ListView = new TListView(this);
    ListView->setGeometry(scale.rect(296, 32, 425, 545));
}

void TMainForm::create_top_row(const FormScale& scale) {
    About_Button = new QPushButton(QStringLiteral("About ..."), this);
    About_Button->setGeometry(scale.rect(8, 8, 129, 17));

    ShowLog_Button = new QPushButton(QStringLiteral("Show Program log"), this);
    ShowLog_Button->setGeometry(scale.rect(152, 8, 139, 17));

    Select_thumb_size_Label = new QLabel(QStringLiteral("Size:"), this);
    Select_thumb_size_Label->setGeometry(scale.rect(296, 8, 57, 17));
    Select_thumb_size_Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    thumb_size_ComboBox = new QComboBox(this);
    thumb_size_ComboBox->setGeometry(scale.rect(360, 7, 81, 22));
    thumb_size_ComboBox->setEditable(false);
    for (const int edge : Thumb_sizes) {
        thumb_size_ComboBox->addItem(QString::number(edge) + u'x' + QString::number(edge));
    }

    ProgressBar = new TProgressBar(this);
    ProgressBar->setGeometry(scale.rect(448, 8, 270, 17));
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setFocusPolicy(Qt::NoFocus);
}

void TMainForm::set_tab_order() {
    setTabOrder(TreeView, ListView);
    setTabOrder(ListView, thumb_size_ComboBox);
    setTabOrder(thumb_size_ComboBox, ShowLog_Button);
    setTabOrder(ShowLog_Button, About_Button);
}

void TMainForm::connect_layout_handlers() {
    connect(About_Button, &QPushButton::clicked, this,
            [this] { run_event_handler([this] { About_ButtonClick(); }); });
    connect(ShowLog_Button, &QPushButton::clicked, this,
            [this] { run_event_handler([this] { ShowLog_ButtonClick(); }); });
    // Qt tells of an expansion only once it has happened; subfolders added
    // then show at once, so the handler lists the node there. Every way of
    // expanding a node (its button, a double click, the keyboard, the
    // program) goes through QTreeView::expand, which signals once.
    connect(TreeView, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        run_event_handler([this, item] { TreeViewExpanding(TTreeView::node_of(item)); });
    });
    TreeView->listings().set_late_names(
        [this](TTreeNode& node, const std::vector<std::string>& names) {
            run_event_handler([&] { add_late_subfolders(node, names); });
        });
}

// Bound only once the window has been built, so that neither runs while
// FormCreate selects the size and builds the tree.
void TMainForm::connect_run_time_handlers() {
    connect(TreeView, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> selected = TreeView->selectedItems();
        TTreeNode* node = selected.isEmpty() ? nullptr : TTreeView::node_of(selected.first());
        run_event_handler([this, node] { TreeViewChange(node); });
    });
    connect(thumb_size_ComboBox, &QComboBox::currentIndexChanged, this,
            [this] { run_event_handler([this] { thumb_size_ComboBoxChange(); }); });
    follow_screen_scale_changes();
}

}  // namespace vignettory
