// The folder tree: the storage root, one node per drive, and each node's
// subfolders, read the first time the node is expanded or selected and never
// again once it has any.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "log/error_report.h"
#include "platform/core/directory_search.h"
#include "platform/core/drive_list.h"
#include "platform/core/shown_name.h"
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
    // Adding a child shows the button again, so after the listing the node
    // has one exactly when a subfolder was found.
    Node->SetHasChildren(false);
    try {
        AddLogLine(quoted("Get subfolders of \"", path));
        // The storage root has no folder of its own; its empty path would
        // name the working directory.
        if (path.empty()) return;
        DirectorySearch search(path, DirectorySearch::Wanted::folders);
        while (const std::optional<DirectoryEntry> entry = search.next()) {
            AddTreeNode(Node, entry->name, path + entry->name + '/');
        }
    } catch (...) {
        report_error(*this, kGetPathnodeChilds);
    }
}

void TMainForm::TreeViewExpanding(TTreeNode* Node) {
    if (Node == nullptr) return;
    Get_pathnode_childs(Node);
    Node->collapse_if_childless();
}

}  // namespace vignettory
