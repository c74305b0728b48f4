#include "tree/tree_view.h"

#include <QHeaderView>
#include <QPalette>
#include <QStyleFactory>
#include <memory>

namespace vignettory {

TTreeNode::TTreeNode(const QString& caption, TNodeData data)
    : QTreeWidgetItem(NodeType), Data(std::move(data)) {
    setText(0, caption);
}

bool TTreeNode::HasChildren() const {
    return childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TTreeNode::SetHasChildren(bool has_children) {
    setChildIndicatorPolicy(has_children ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

TTreeNode* TTreeNode::GetFirstChild() const {
    return Child(0);
}

TTreeNode* TTreeNode::Child(int index) const {
    return TTreeView::NodeOf(child(index));
}

TTreeView::TTreeView(QWidget* parent) : QTreeWidget(parent) {
    apply_settings();
}

void TTreeView::apply_settings() {
    setColumnCount(1);
    setHeaderHidden(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    setIconSize(QSize(0, 0));

    // Qt's Windows style draws the branch lines and the boxed expand buttons
    // that the tree shows; the other styles draw arrows only.
    if (QStyle* lines_style = QStyleFactory::create(QStringLiteral("Windows"))) {
        lines_style->setParent(this);
        setStyle(lines_style);
    }

    // The selection shows only while the tree has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}

TTreeNode* TTreeView::AddFirst(const QString& caption, TNodeData data) {
    check_insert(caption);
    auto node = std::make_unique<TTreeNode>(caption, std::move(data));
    TTreeNode* added = node.get();
    insertTopLevelItem(0, node.release());
    return added;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const QString& caption, TNodeData data) {
    check_insert(caption);
    auto node = std::make_unique<TTreeNode>(caption, std::move(data));
    TTreeNode* added = node.get();
    parent->addChild(node.release());
    return added;
}

TTreeNode* TTreeView::TopNode() const {
    return NodeOf(topLevelItem(0));
}

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* item) {
    if (item == nullptr || item->type() != TTreeNode::NodeType) return nullptr;
    return static_cast<TTreeNode*>(item);
}

void TTreeView::SetInsertCheck(InsertCheck check) {
    insert_check_ = std::move(check);
}

void TTreeView::check_insert(const QString& caption) const {
    if (insert_check_) insert_check_(caption);
}

}  // namespace vignettory
