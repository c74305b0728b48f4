// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls, at the positions of its design (pixels for a
// font whose text is 13 pixels high, scaled to the actual font), and the
// handlers bound to them. On a screen too small for the design's window the
// window is smaller (platform/screen_fit.h): the top row keeps its place and
// size, and the folder tree and the icon list give up what the window lacks.

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/event_handler.h"
#include "app/main_form.h"
#include "app/progress_bar.h"
#include "platform/form_metrics.h"
#include "platform/screen_fit.h"
#include "thumbs/list_view.h"
#include "thumbs/thumb_sizes.h"
#include "tree/folder_listings.h"
#include "tree/tree_view.h"

namespace vignettory {

namespace {

// The client area of the design, in its pixels.
constexpr int kDesignedWidth = 729;
constexpr int kDesignedHeight = 583;

}  // namespace

void TMainForm::create_controls(const FormScale& scale) {
    create_top_row(scale);

    TreeView = new TTreeView(this, std::move(Tree_options));
    TreeView->setGeometry(scale.rect(8, 32, 281, 545));
    TreeView->setIndentation(scale(19));

    ListView = new TListView(this, std::move(Images_check));
    ListView->setGeometry(scale.rect(296, 32, 425, 545));

    keep_fitting_its_screen(*this, scale.size(kDesignedWidth, kDesignedHeight),
                            smallest_client_size(scale),
                            [this](QSize client) { lay_out_for(client); });
}

// The top row whole, but for the progress bar, which may shrink to twice its
// height; the panes no lower than Qt's views need. At that width the panes
// still have far more than their views need.
QSize TMainForm::smallest_client_size(const FormScale& scale) const {
    const int right_margin = scale(kDesignedWidth) - ProgressBar->geometry().right() - 1;
    const int top_row = ProgressBar->x() + 2 * ProgressBar->height() + right_margin;
    const int panes_top = TreeView->y();
    const int bottom_margin = scale(kDesignedHeight) - TreeView->geometry().bottom() - 1;
    const int pane = std::max(TreeView->minimumSizeHint().height(),
                              ListView->minimumSizeHint().height());
    return {top_row, panes_top + pane + bottom_margin};
}

// The panes give up the width the window lacks in proportion to their
// widths, the height in full; the gaps and margins stay. The progress bar
// keeps its size unless the window is too narrow for it, and then ends as
// far from the right edge as the design has it.
void TMainForm::lay_out_for(QSize client) {
    const FormScale scale(font());
    const int narrower = scale(kDesignedWidth) - client.width();
    const int lower = scale(kDesignedHeight) - client.height();

    QRect tree = scale.rect(8, 32, 281, 545);
    QRect list = scale.rect(296, 32, 425, 545);
    const int tree_gives = narrower * tree.width() / (tree.width() + list.width());
    tree.adjust(0, 0, -tree_gives, -lower);
    list.adjust(-tree_gives, 0, -narrower, -lower);
    TreeView->setGeometry(tree);
    ListView->setGeometry(list);

    QRect progress = scale.rect(448, 8, 270, 17);
    const int right_margin = scale(kDesignedWidth) - progress.right() - 1;
    progress.setRight(std::min(progress.right(), client.width() - right_margin - 1));
    ProgressBar->setGeometry(progress);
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
