// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The folder tree control: a tree of TTreeNode, each carrying its folder's
// path in a TNodeData, with the settings the folder tree needs.

#include <QKeyEvent>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "tree/tree_options.h"

namespace vignettory {

// What every node of the folder tree carries.
struct TNodeData {
    // Ends in "/"; a subfolder's is its parent's, its name and "/". The
    // storage root's is empty. Bytes: a name need not be valid UTF-8.
    std::string Path;
};

class TTreeNode : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

    TTreeNode(const QString& caption, TNodeData data);

    TNodeData Data;

    // While set, the node shows an expand button whether or not it has
    // children; while clear, it shows one exactly when it has children.
    bool HasChildren() const;
    void SetHasChildren(bool has_children);

    // Whether the node may be expanded: it has an expand button to click.
    bool CanExpand() const;
    // Qt tells of an expansion only once it has happened, so a node whose
    // listing found nothing is already open onto nothing; this closes it.
    void collapse_if_childless();

    TTreeNode* GetFirstChild() const;
    TTreeNode* Child(int index) const;

    // Whether its subfolders are still being read: its one child is then the
    // "…" item, which is no node (GetFirstChild does not see it).
    bool is_being_read() const;
};

class FolderListings;

class TTreeView : public QTreeWidget {
public:
    // `options.insert_check` sees every node before it is inserted; the reader
    // and the wait go to the listings.
    explicit TTreeView(QWidget* parent = nullptr, TreeOptions options = {});
    ~TTreeView() override;

    // Inserts a node before all other top-level nodes.
    TTreeNode* AddFirst(const QString& caption, TNodeData data);
    // Appends a node as the parent's last child. The node carries its data
    // from the moment it is in the tree.
    TTreeNode* AddChild(TTreeNode* parent, const QString& caption, TNodeData data);

    TTreeNode* TopNode() const;
    // The node of a selection or expansion signal, or null for an item that
    // is not one of this tree's nodes.
    static TTreeNode* node_of(QTreeWidgetItem* item);

    // Gives the node the greyed "…" child that shows, opened or not, that its
    // subfolders are on their way; returns it.
    QTreeWidgetItem* show_being_read(TTreeNode* node);

    FolderListings& listings() { return *listings_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply_settings();
    void check_insert(const QString& caption) const;

    TreeOptions::InsertCheck insert_check_;
    // Gone before the nodes: a reading that ends later reaches none of them.
    std::unique_ptr<FolderListings> listings_;
};

}  // namespace vignettory
