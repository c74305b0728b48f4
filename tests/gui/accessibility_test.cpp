// SPDX-License-Identifier: GPL-3.0-or-later
// What assistive technology reads of the main window through Qt's
// accessibility interfaces, and the current item that the folder tree and the
// icon list keep for it.

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLatin1String>
#include <QList>
#include <QListView>
#include <QObject>
#include <QPushButton>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QtTest>
#include <memory>
#include <string>

#include "app/main_form.h"
#include "app/progress_bar.h"
#include "platform/current_item.h"
#include "thumbs/list_view.h"
#include "tree/tree_view.h"

using namespace vignettory;

namespace {

// How the rows reach a view that was empty when keep_a_current_item() was called on it. In each
// case the view must end with row 0 current.
enum class Change { InsertIntoEmpty, Reset, EmptyThenRefill };

// Runs after the caller has appended a.jpg, b.jpg and c.jpg, so Reset and EmptyThenRefill start
// from a filled model.
void apply(QStandardItemModel& model, Change change) {
    switch (change) {
    case Change::InsertIntoEmpty:
        break;  // the rows added before are the change
    case Change::Reset: {
        // clear() announces a model reset, not a removal of rows, and the view loses its current
        // index with it; the two new rows then arrive by ordinary insertions.
        model.clear();
        for (const char* name : {"d.jpg", "e.jpg"}) model.appendRow(new QStandardItem(name));
        break;
    }
    case Change::EmptyThenRefill:
        // Here the old rows go by row removal, not by a reset, so the view passes through a state
        // without rows before f.jpg becomes row 0.
        model.removeRows(0, model.rowCount());
        model.appendRow(new QStandardItem("f.jpg"));
        break;
    }
}

// Any kind other than "list" gives a tree view, so a misspelt kind would not fail here.
std::unique_ptr<QAbstractItemView> view_of_kind(const QString& kind) {
    if (kind == QLatin1String("list")) return std::make_unique<QListView>();
    return std::make_unique<QTreeView>();
}

// The accessible children of a tree include its column headers, which are skipped so that a header
// with the same text is not taken for a node. Rows below a collapsed node are not among the
// children, so the caller expands the parent first. Gives nullptr when nothing matches.
QAccessibleInterface* cell_named(QAccessibleInterface* tree, const QString& caption) {
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface* cell = tree->child(i);
        if (cell != nullptr && cell->role() != QAccessible::ColumnHeader &&
            cell->text(QAccessible::Name) == caption)
            return cell;
    }
    return nullptr;
}

// An object without an accessible interface, or a null one, gives an empty name, which then fails
// the comparison with the expected text.
QString name_of(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(QAccessible::Name) : QString();
}

}  // namespace

// Lets QTest carry Change in a data column and QFETCH read it back. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Change)

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void viewsKeepACurrentItem_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Change>("change");
        for (const char* kind : {"list", "tree"}) {
            QTest::addRow("%s: rows into an empty model", kind) << kind << Change::InsertIntoEmpty;
            QTest::addRow("%s: model reset", kind) << kind << Change::Reset;
            QTest::addRow("%s: emptied, then refilled", kind) << kind << Change::EmptyThenRefill;
        }
    }

    void viewsKeepACurrentItem() {
        QFETCH(QString, kind);
        QFETCH(Change, change);
        QStandardItemModel model;
        const std::unique_ptr<QAbstractItemView> view = view_of_kind(kind);
        view->setModel(&model);
        // Called while the model is still empty, so there is no row to make current yet; the check
        // below confirms that. A current item found later must therefore come from reacting to the
        // model's changes.
        keep_a_current_item(*view);
        QVERIFY(!view->currentIndex().isValid());

        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) model.appendRow(new QStandardItem(name));
        apply(model, change);

        QVERIFY(view->currentIndex().isValid());
        // Row 0 is a.jpg after the plain insertion, d.jpg after the reset and f.jpg after the
        // refill.
        QCOMPARE(view->currentIndex().row(), 0);
        // Made current for the screen reader, not chosen for the user.
        QVERIFY(view->selectionModel()->selectedIndexes().isEmpty());
    }

    void emptiedViewHasNoCurrentItem() {
        QStandardItemModel model;
        QListView view;
        view.setModel(&model);
        keep_a_current_item(view);
        model.appendRow(new QStandardItem("a.jpg"));
        // Takes away the sole row, so there is no neighbour for the current item to move to, and
        // the index has to become invalid rather than point at a row that is gone.
        model.removeRow(0);
        QVERIFY(!view.currentIndex().isValid());
    }

    // A tree widget's own model goes as the widget is torn down, and tells
    // of it with a model reset while the view is no longer a view.
    void treeTornDownWithItemsIsLeftAlone() {
        auto tree = std::make_unique<QTreeWidget>();
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Storage")}));
        keep_a_current_item(*tree);
        // Without a current item but still with a row, the widget is in the state in which a reset
        // would call for picking one. The test has no check of its own after this: it passes when
        // the teardown in reset() does not crash.
        tree->setCurrentItem(nullptr);
        tree.reset();
    }

    void mainWindowReadsAsANamedWindow() {
        TMainForm form;
        form.FormCreate();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
        QVERIFY(window != nullptr);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Vignettory"));
    }

    void controlsHaveNames_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("tree") << "tree" << "Folders";
        QTest::newRow("icon list") << "list" << "Files";
        QTest::newRow("progress bar") << "progress" << "Thumbnails made";
        QTest::newRow("About button") << "about" << "About ...";
        QTest::newRow("log button") << "log" << "Show Program log";
        QTest::newRow("size selector, by its value") << "size" << "64x64";
    }

    void controlsHaveNames() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        TMainForm form;
        form.FormCreate();
        const QHash<QString, QObject*> controls = {
            {"tree", static_cast<QObject*>(form.TreeView)},
            {"list", static_cast<QObject*>(form.ListView)},
            {"progress", static_cast<QObject*>(form.ProgressBar)},
            {"about", static_cast<QObject*>(form.About_Button)},
            {"log", static_cast<QObject*>(form.ShowLog_Button)},
            {"size", static_cast<QObject*>(form.thumb_size_ComboBox)}};
        // A control name missing from the table gives a null pointer, hence an empty name and a
        // failed comparison instead of a crash.
        QCOMPARE(name_of(controls.value(control)), name);
    }

    void sizeSelectorIsLabelledBySize() {
        TMainForm form;
        form.FormCreate();
        QAccessibleInterface* selector = QAccessible::queryAccessibleInterface(form.thumb_size_ComboBox);
        // Each relation is a pair of the related interface and the kind of relation, so
        // first().first below is the label's interface. Exactly one label is expected.
        const auto labels = selector->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->text(QAccessible::Name), QStringLiteral("Size:"));
    }

    void treeHasItsRootCurrentAndNoStrayHeader() {
        TMainForm form;
        form.FormCreate();
        QVERIFY(form.TreeView->currentItem() != nullptr);
        QCOMPARE(form.TreeView->currentItem()->text(0), QStringLiteral("Storage"));
        // The root is current for the screen reader, yet nothing is selected, so start-up has not
        // chosen a folder for the user.
        QVERIFY(form.TreeView->selectedItems().isEmpty());
        QCOMPARE(form.TreeView->headerItem()->text(0), QStringLiteral("Folders"));
    }

    // A node below the top level, chosen the way a screen reader does, is
    // the node selected, not the one whose row number it has among its
    // siblings.
    void toggleActionSelectsThatNode() {
        QTemporaryDir folder;
        TMainForm form;
        form.FormCreate();
        TTreeNode* root = form.TreeView->TopNode();
        const std::string path = folder.path().toStdString() + "/";
        // Both nodes get the same path, so the path compared at the end cannot tell them apart;
        // the comparison of the selected items does that. "scratch two" has at least one sibling
        // before it, so its row number differs from that of the root, the top-level node.
        form.TreeView->AddChild(root, QStringLiteral("scratch one"), {path});
        TTreeNode* second = form.TreeView->AddChild(root, QStringLiteral("scratch two"), {path});
        // The new nodes have accessible cells only once their parent is open.
        root->setExpanded(true);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(form.TreeView);
        QAccessibleInterface* cell = cell_named(tree, QStringLiteral("scratch two"));
        QVERIFY(cell != nullptr && cell->actionInterface() != nullptr);
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());

        QCOMPARE(form.TreeView->selectedItems(), QList<QTreeWidgetItem*>{second});
        QCOMPARE(form.current_folder_path(), path);
    }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
