// The thumbnail view follows the tree's selection and the chosen size.

#include "app/main_form.h"
#include "tree/tree_view.h"

namespace vignettory {

void TMainForm::TreeViewChange(TTreeNode* Node) {
    // A change that names no node (nothing selected any more) has no folder.
    if (Node == nullptr) return;
    Current_folder_path = Node->Data.Path;
    rebild_thumb();
    Get_pathnode_childs(Node);
}

void TMainForm::thumb_size_ComboBoxChange() {
    rebild_thumb();
}

void TMainForm::rebild_thumb() {
    const QString folder = QString::fromStdString(Current_folder_path);
    setWindowTitle(folder);
    AddLogLine(QStringLiteral("Current_folder_path: \"") + folder + u'"');
}

}  // namespace vignettory
