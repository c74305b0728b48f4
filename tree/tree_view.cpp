// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/tree_view.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTreeWidgetItem>
#include <QWidget>
#include <memory>
#include <utility>

#include "tree/folder_listings.h"

namespace vignettory {
namespace {

// Builds the folder tree's control: its nodes, its look and its keyboard handling. Each node
// carries its path from construction, and passes the insertion check before it enters the tree,
// which then owns it. Besides nodes the tree can hold "…" items, told apart by the item type
// defined here, one above the nodes' own. Every cast from a plain item to a node goes through
// node_of, which turns such an item into null. The listings object made in the constructor adds a
// "…" item through show_being_read and deletes it when the reading is handed in.
constexpr int kBeingReadType = TTreeNode::NodeType + 1;

// The application's style, except that the branches come from Qt's Windows
// style, the one that draws connecting lines and boxed expand buttons; the
// others draw arrows only.
class BranchLinesStyle : public QProxyStyle {
public:
    // The factory hands over a new style, or null if it has none of that name. As a child of this
    // object it is deleted together with it.
    BranchLinesStyle() : lines_(QStyleFactory::create(QStringLiteral("Windows"))) {
        if (lines_ != nullptr) lines_->setParent(this);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorBranch && lines_ != nullptr) {
            lines_->drawPrimitive(element, option, painter, widget);
        } else {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    QStyle* lines_;
};

}  // namespace

TTreeNode::TTreeNode(const QString& caption, TNodeData data)
    : QTreeWidgetItem(NodeType), Data(std::move(data)) {
    setText(0, caption);
}

bool TTreeNode::HasChildren() const {
    return childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
}

void TTreeNode::SetHasChildren(bool has_children) {
    // The second policy leaves the button to the child count, so a cleared node that still has
    // children keeps its button.
    setChildIndicatorPolicy(has_children ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

bool TTreeNode::CanExpand() const {
    return HasChildren() || childCount() > 0;
}

void TTreeNode::collapse_if_childless() {
    if (childCount() == 0) setExpanded(false);
}

TTreeNode* TTreeNode::GetFirstChild() const {
    return Child(0);
}

TTreeNode* TTreeNode::Child(int index) const {
    // Qt gives null for an index out of range, and node_of passes null on, so a childless node and
    // one holding only "…" both yield null here.
    return TTreeView::node_of(child(index));
}

bool TTreeNode::is_being_read() const {
    // Looks at the first child only, so the "…" item is recognised only if it was added to a node
    // without children.
    return childCount() > 0 && child(0)->type() == kBeingReadType;
}

TTreeView::TTreeView(QWidget* parent, TreeOptions options)
    : QTreeWidget(parent),
      insert_check_(std::move(options.insert_check)),
      listings_(std::make_unique<FolderListings>(*this, std::move(options.reader), options.listing_wait)) {
    apply_settings();
}

// Defined here, where FolderListings is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TTreeView::~TTreeView() = default;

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

    // setStyle does not take ownership of a style, so the tree is made its parent.
    auto* style = new BranchLinesStyle;
    style->setParent(this);
    setStyle(style);

    // The selection shows only while the tree has the focus.
    QPalette colours = palette();
    colours.setColor(QPalette::Inactive, QPalette::Highlight,
                     colours.color(QPalette::Inactive, QPalette::Base));
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     colours.color(QPalette::Inactive, QPalette::Text));
    setPalette(colours);
}

TTreeNode* TTreeView::AddFirst(const QString& caption, TNodeData node_data) {
    // Comes before the node is made: a check that throws leaves the tree as it was.
    check_insert(caption);
    auto node = std::make_unique<TTreeNode>(caption, std::move(node_data));
    TTreeNode* added = node.get();
    insertTopLevelItem(0, node.release());
    return added;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const QString& caption, TNodeData node_data) {
    check_insert(caption);
    auto node = std::make_unique<TTreeNode>(caption, std::move(node_data));
    TTreeNode* added = node.get();
    parent->addChild(node.release());
    return added;
}

TTreeNode* TTreeView::TopNode() const {
    return node_of(topLevelItem(0));
}

TTreeNode* TTreeView::node_of(QTreeWidgetItem* item) {
    // The type test is what makes the cast below valid, since "…" items are plain
    // QTreeWidgetItems.
    if (item == nullptr || item->type() != TTreeNode::NodeType) return nullptr;
    return static_cast<TTreeNode*>(item);
}

void TTreeView::keyPressEvent(QKeyEvent* event) {
    // The "expand everything below" key would read the whole drive folder by
    // folder, and through a symbolic link that leads back up (such as
    // /proc/self/cwd) it would never end. It opens the current node only.
    if (event->key() == Qt::Key_Asterisk && currentItem() != nullptr) {
        // Like the expand button, only where there is one.
        const TTreeNode* node = node_of(currentItem());
        // On a node with neither button nor children the key does nothing, but it is still
        // accepted and kept from the base class.
        if (node == nullptr || node->CanExpand()) currentItem()->setExpanded(true);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

QTreeWidgetItem* TTreeView::show_being_read(TTreeNode* node) {
    auto item =
        std::make_unique<QTreeWidgetItem>(QStringList(QStringLiteral("\u2026")), kBeingReadType);
    // Greyed, and passed over by the keyboard: there is nothing to select.
    item->setFlags(Qt::NoItemFlags);
    QTreeWidgetItem* added = item.get();
    node->addChild(item.release());
    return added;
}

void TTreeView::check_insert(const QString& caption) const {
    if (insert_check_) insert_check_(caption);
}

}  // namespace vignettory
