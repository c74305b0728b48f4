// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree: the storage root, one node per drive, and each node's
// subfolders, read the first time the node is expanded or selected and never
// again once it has any. A reading that the medium holds up goes on by
// itself (tree/folder_listings.h), and its subfolders are added when it ends.

#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_form.h"
#include "log/error_report.h"
#include "platform/core/drive_list.h"
#include "platform/core/shown_name.h"
#include "platform/core/stall_limits.h"
#include "tree/folder_listings.h"
#include "tree/tree_view.h"

namespace vignettory {
namespace {

constexpr std::string_view kFormCreate = "procedure TMainForm.FormCreate(Sender: TObject);";
constexpr std::string_view kGetPathnodeChilds =
    "procedure TMainForm.Get_pathnode_childs(Node: TTreeNode);";

QString quoted(const char* prefix, const std::string& bytes) {
    return QString::fromUtf8(prefix) + QString::fromStdString(shown_name(bytes)) + u'"';
}

}  // namespace

void TMainForm::add_storage_root() {
    TreeView->AddFirst(QStringLiteral("Storage"), TNodeData{});
}

void TMainForm::add_drive_nodes() {
    try {
        TTreeNode* root = TreeView->TopNode();
        for (const Drive& drive : list_drives()) AddTreeNode(root, drive.caption, drive.path);
    } catch (...) {
        report_error(*this, kFormCreate);
    }
}

void TMainForm::AddTreeNode(TTreeNode* Parent, const std::string& Caption, const std::string& Path) {
    // The caption shows the name escaped where it would mislead; the path
    // keeps its exact bytes.
    AddLogLine(quoted("Add new folder tree node \"", Caption));
    TTreeNode* node = TreeView->AddChild(Parent, QString::fromStdString(shown_name(Caption)), TNodeData{Path});
    node->SetHasChildren(true);
}

void TMainForm::Get_pathnode_childs(TTreeNode* Node) {
    const std::string path = Node->Data.Path;
    if (Node->GetFirstChild() != nullptr) return;
    // Its subfolders are already on their way.
    if (Node->is_being_read()) return;
    // Adding a child shows the button again, so after the listing the node
    // has one exactly when a subfolder was found.
    Node->SetHasChildren(false);
    try {
        AddLogLine(quoted("Get subfolders of \"", path));
        // The storage root has no folder of its own; its empty path would
        // name the working directory.
        if (path.empty()) return;
        std::vector<std::string> names;
        switch (TreeView->listings().list(*Node, names)) {
            case FolderListings::Outcome::listed: add_subfolders(*Node, names); break;
            case FolderListings::Outcome::left_running:
                AddLogLine(quoted("Get subfolders of \"", path) +
                           QStringLiteral(" goes on in the background"));
                break;
            case FolderListings::Outcome::too_many_left_running:
                // Not read: it keeps its button, and its next expansion or
                // selection tries again.
                Node->SetHasChildren(true);
                AddLogLine(quoted("Get subfolders of \"", path) +
                           QStringLiteral(" put off: %1 folders are still being read")
                               .arg(limits::kListingsLeftRunning));
                break;
        }
    } catch (...) {
        report_error(*this, kGetPathnodeChilds);
    }
}

void TMainForm::add_subfolders(TTreeNode& node, const std::vector<std::string>& names) {
    for (const std::string& name : names) AddTreeNode(&node, name, node.Data.Path + name + '/');
}

// What the rest of Get_pathnode_childs would have done, had the reading
// ended in time.
void TMainForm::add_late_subfolders(TTreeNode& node, const std::vector<std::string>& names) {
    if (!Program_log) return;  // the window is being destroyed
    try {
        if (node.GetFirstChild() == nullptr) add_subfolders(node, names);
    } catch (...) {
        report_error(*this, kGetPathnodeChilds);
    }
    // Opened onto "…", it now holds nothing to show.
    node.collapse_if_childless();
}

void TMainForm::TreeViewExpanding(TTreeNode* Node) {
    if (Node == nullptr) return;
    Get_pathnode_childs(Node);
    Node->collapse_if_childless();
}

}  // namespace vignettory
