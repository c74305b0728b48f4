// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree: drive nodes at start-up, and the listing of a node's
// subfolders against temporary folders.

#include <QApplication>
#include <QChar>
#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSignalBlocker>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/main_form.h"
#include "log/program_log.h"
#include "platform/core/drive_list.h"
#include "platform/core/folder_listing.h"
#include "platform/core/last_error.h"
#include "platform/core/stall_limits.h"
#include "thumbs/image_numbers.h"
#include "thumbs/thumb_sizes.h"
#include "tests/support/byte_files.h"
#include "tests/support/main_window.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/stall_gate.h"
#include "tests/support/thumb_test_window.h"
#include "tests/support/try_wait.h"
#include "tree/folder_listings.h"
#include "tree/tree_options.h"
#include "tree/tree_view.h"

using namespace vignettory;
namespace fs = std::filesystem;

namespace {

// Last line of the report when adding a listed subfolder fails. It is compared word for word, the
// doubled "procedure" included.
const QString kListingFailure =
    QStringLiteral("Error in procedure procedure TMainForm.Get_pathnode_childs(Node: TTreeNode);");
// The same for a failure while the drive nodes are added at start-up.
const QString kDriveFailure =
    QStringLiteral("Error in procedure procedure TMainForm.FormCreate(Sender: TObject);");

// Reads the bytes as UTF-8, so it suits the paths and captions here that are valid UTF-8; the test
// with a name that is not compares the raw path and the escaped caption instead.
QString text(const std::string& bytes) {
    return QString::fromStdString(bytes);
}

// The path goes in unchanged, with the "/" that make_folder() and base_ end in.
QString listing_line(const std::string& path) {
    return "Get subfolders of \"" + text(path) + '"';
}

QString node_line(const std::string& caption) {
    return "Add new folder tree node \"" + text(caption) + '"';
}

// Starts with the same words as the listing line, so tree_lines() picks it up as well.
QString left_running_line(const std::string& path) {
    return listing_line(path) + " goes on in the background";
}

// What may be gone when a reading left running ends.
enum class Gone { node_emptied, node_removed, window_closed };

}  // namespace

// Needed for the data column of type Gone. It has to stand at global scope, which is why the
// unnamed namespace closes before it and opens again after it.
Q_DECLARE_METATYPE(Gone)

namespace {

// A double click as the window system delivers it: a press and a release,
// then the double click.
void double_click(QWidget* widget, QPoint at) {
    // Qt's item views take a double click on an item that was not pressed before for a mere press,
    // so the press and release have to come first.
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Sent, not posted: the widget has handled the event by the time this returns.
    QApplication::sendEvent(widget, &event);
}

std::vector<std::string> captions_of(const TTreeNode* node) {
    std::vector<std::string> captions;
    for (int i = 0; i < node->childCount(); ++i) {
        captions.push_back(node->Child(i)->text(0).toStdString());
    }
    return captions;
}

}  // namespace

class FolderTreeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ScratchFolder> folder_;
    std::string base_;  // the temporary folder's path, ending in "/"
    std::unique_ptr<TMainForm> form_;

    // Makes missing parents too, so "b/deeper" is enough to get both folders. The result ends in
    // "/", the form that a node's Data.Path has.
    std::string make_folder(const std::string& relative) {
        fs::create_directories(base_ + relative);
        return base_ + relative + '/';
    }

    void make_file(const std::string& relative) {
        test::write_bytes(base_ + relative, test::text_bytes("not a folder"));
    }

    // A node for a folder of the temporary tree, as a listing would add it.
    TTreeNode* node_for(const std::string& path) {
        // The new node is the last child of the root, behind the drives, hence the index
        // childCount() - 1. The path serves as the caption as well. Tests note log_size() after
        // this call, so that lines written while adding the node stay out of their comparison.
        TTreeNode* root = form_->TreeView->TopNode();
        form_->AddTreeNode(root, path, path);
        return root->Child(root->childCount() - 1);
    }

    // Noted before an action and handed to messages_of() or tree_lines() afterwards, it limits the
    // comparison to the lines the action wrote.
    qsizetype log_size() const { return form_->program_log()->Entries().size(); }

    // The folder tree's own lines since `first`: listings and nodes.
    QStringList tree_lines(qsizetype first) const {
        // For tests that select a folder, where the log may get lines of other parts of the
        // program in between. Lines such as "goes on in the background" pass the filter too, since
        // they begin with the listing line.
        QStringList lines;
        for (const QString& line : test::messages_of(*form_, first)) {
            if (line.startsWith(QStringLiteral("Get subfolders of")) ||
                line.startsWith(QStringLiteral("Add new folder tree node"))) {
                lines.append(line);
            }
        }
        return lines;
    }

    // A listing here ends within microseconds; only a machine too busy to
    // run its thread could make one outlast the real wait.
    static TreeOptions patient(TreeOptions tree = {}) {
        // Changes just the wait and keeps the caller's other options, such as an insert_check.
        // Tests that mean to outlast the wait must not go through here.
        tree.listing_wait = std::chrono::minutes(1);
        return tree;
    }

    // The window again, as it starts with `tree`.
    void recreate_form(TreeOptions tree) {
        // The old window goes before the new one is made, so the two do not exist side by side.
        // Node pointers taken from the old window are dangling afterwards.
        form_.reset();
        form_ = test::created_form(std::move(tree));
    }

    // The window again, where every reading of the tree's folders blocks
    // until the gate opens, for ever if it never does, and is waited for as
    // the program waits. `token` goes with the reader.
    std::shared_ptr<test::StallGate> stall_listings(std::shared_ptr<int> token = nullptr) {
        const auto gate = test::StallGate::make();
        TreeOptions tree;
        // The lambda holds shared ownership of the gate and the token, so both live as long as any
        // copy of the reader, even one still running on a thread after the window is gone. The
        // folder itself is read after the gate has opened and so shows its contents at that time.
        tree.reader = [gate, token](const std::string& path) {
            gate->pass();
            return read_subfolders(path);
        };
        // Without patient(): the wait keeps its default, so a reading held at the gate outlasts it
        // and is left running instead of blocking the test for a minute.
        recreate_form(std::move(tree));
        return gate;
    }

private slots:
    // The orders written out below are the root collation's, which a locale
    // without one of its own, as C, has.
    void initTestCase() { qputenv("LC_ALL", "C.UTF-8"); }

    // Runs before each test and each of its data rows, so every one starts with an empty folder
    // and a fresh log.
    void init() {
        folder_ = std::make_unique<test::ScratchFolder>();
        base_ = folder_->path();
        form_ = test::created_form(patient());
    }

    void cleanup() {
        // The window goes first, while the folder its tree and list may refer to still exists.
        form_.reset();
        folder_.reset();
    }

    void startUpAddsOneNodePerDriveAndListsNothing() {
        // The expectation comes from the machine's own drives, so the test holds for whatever
        // list_drives() finds, as long as there is at least one.
        const std::vector<Drive> drives = list_drives();
        QVERIFY(!drives.empty());
        QStringList expected = {QStringLiteral("Program begin to start ...")};
        for (const Drive& drive : drives) expected.append(node_line(drive.caption));
        expected.append(QStringLiteral("Program runing"));
        QCOMPARE(test::messages_of(*form_), expected);

        TTreeNode* root = form_->TreeView->TopNode();
        QVERIFY(root->isExpanded());
        QCOMPARE(root->childCount(), int(drives.size()));
        for (int i = 0; i < root->childCount(); ++i) {
            QCOMPARE(root->Child(i)->text(0), text(drives[i].caption));
            QCOMPARE(root->Child(i)->Data.Path, drives[i].path);
            // Not read yet, but shown with an expand button: HasChildren() is true although
            // childCount() is 0. A folder loses the button when a listing finds it empty.
            QVERIFY(root->Child(i)->HasChildren());
            QCOMPARE(root->Child(i)->childCount(), 0);
        }
    }

    void driveFailureKeepsTheRootAndStartUpGoesOn() {
        TreeOptions tree;
        // The root "Storage" gets through and the first drive is refused. errno is set just before
        // the throw because the report's first line is the text for errno, "Permission denied",
        // and not the exception's message.
        tree.insert_check = [](const QString& caption) {
            if (caption == QStringLiteral("Storage")) return;
            errno = EACCES;
            throw std::runtime_error("no room for another node");
        };
        recreate_form(std::move(tree));
        const std::string first_drive = list_drives().front().caption;
        QCOMPARE(test::messages_of(*form_),
                 QStringList({QStringLiteral("Program begin to start ..."), node_line(first_drive),
                              QStringLiteral("Permission denied"), kDriveFailure,
                              QStringLiteral("Program runing")}));
        // The root is kept without children. The log names one drive although there may be more,
        // so the first refusal ends the adding of drives.
        QCOMPARE(form_->TreeView->topLevelItemCount(), 1);
        QCOMPARE(form_->TreeView->TopNode()->childCount(), 0);
    }

    // The order a file manager shows, whatever order the file system keeps
    // (ext4 lists by a hash of the name, tmpfs newest first).
    void listingAddsFoldersInNaturalOrderWithTheirLines() {
        for (const char* name : {"trip 10", "b", "IMG_10", "a", "c", ".hidden", "b/deeper", "\xc3\x84lteres", "trip 9",
                                 "Album", "IMG_2"}) {
            make_folder(name);
        }
        make_file("file.txt");
        make_file(".hidden_file");
        // A link to a folder counts as a folder and is listed under the link's own name. The link
        // to a file and the dangling one must not appear, nor must the two plain files.
        fs::create_directory_symlink(base_ + "b", base_ + "link_to_b");
        fs::create_symlink(base_ + "file.txt", base_ + "link_to_file");
        fs::create_symlink(base_ + "nowhere", base_ + "dangling");

        TTreeNode* node = node_for(base_);
        const qsizetype before = log_size();
        node->setExpanded(true);

        // Numbers compare by value, so "IMG_2" comes before "IMG_10" and "trip 9" before "trip
        // 10". Case does not separate names, so "Album" stands between "a" and "b", and the
        // accented name sorts as an "a" too. "deeper" is missing because one level is read at a
        // time.
        const std::vector<std::string> expected = {".hidden", "a", "Album", "\xc3\x84lteres", "b", "c", "IMG_2",
                                                   "IMG_10", "link_to_b", "trip 9", "trip 10"};
        QCOMPARE(captions_of(node), expected);

        QStringList lines = {listing_line(base_)};
        for (const std::string& name : expected) lines.append(node_line(name));
        QCOMPARE(test::messages_of(*form_, before), lines);
        for (int i = 0; i < node->childCount(); ++i) {
            QCOMPARE(node->Child(i)->Data.Path, base_ + expected[i] + '/');
            QVERIFY(node->Child(i)->HasChildren());
        }

        // A node with children is never listed again.
        const qsizetype listed = log_size();
        // Opening the node again and reporting it as selected are the two ways that could list it
        // a second time; neither may.
        node->setExpanded(false);
        node->setExpanded(true);
        form_->TreeViewChange(node);
        QCOMPARE(test::messages_of(*form_, listed).filter(QStringLiteral("Get subfolders")), QStringList());
        QCOMPARE(node->childCount(), int(expected.size()));
    }

    void folderWithANonUtf8NameIsListedThroughItsPath() {
        // The byte e9 followed by a space is not valid UTF-8, and ff cannot occur in it at all.
        // The path must keep both bytes as they are, while the caption shows them as the visible
        // escapes \xe9 and \xff.
        const std::string odd = "caf\xe9 \xff";
        make_folder(odd + "/inner");
        TTreeNode* node = node_for(base_);
        node->setExpanded(true);
        QCOMPARE(node->childCount(), 1);
        TTreeNode* odd_node = node->Child(0);
        QCOMPARE(odd_node->Data.Path, base_ + odd + '/');
        QCOMPARE(odd_node->text(0), QStringLiteral("caf\\xe9 \\xff"));

        // This works only if the listing opens the raw path: a folder named like the escaped
        // caption does not exist.
        odd_node->setExpanded(true);
        QCOMPARE(odd_node->childCount(), 1);
        QCOMPARE(odd_node->Child(0)->text(0), QStringLiteral("inner"));
        QCOMPARE(odd_node->Child(0)->Data.Path, base_ + odd + "/inner/");
    }

    void selectedFolderShowsItsSubfoldersAndPictures_data() {
        QTest::addColumn<int>("depth");
        // One more than PATH_MAX, so a call given the whole path would fail with ENAMETOOLONG.
        // Tree, list and picture reader must each reach the folder in another way.
        QTest::newRow("short path") << 0;
        // No single call can name such a path.
        QTest::newRow("path longer than PATH_MAX") << PATH_MAX + 1;
    }

    void selectedFolderShowsItsSubfoldersAndPictures() {
        QFETCH(int, depth);
        const test::DeepFolder folder(base_, static_cast<std::size_t>(depth));
        folder.make_folder("sub");
        folder.write("picture.bmp", test::solid_bmp(12, 12, test::kBlue));

        TTreeNode* node = test::select_folder(*form_, folder.path());
        QCOMPARE(captions_of(node), std::vector<std::string>({"sub"}));
        QCOMPARE(node->Child(0)->Data.Path, folder.path() + "sub/");
        // The pictures are made by a worker, so it has to finish before the items and their images
        // are compared.
        QCOMPARE(test::finish_worker(*form_), kWorkerDone);
        QCOMPARE(test::item_names(*form_), std::vector<std::string>({"picture.bmp"}));
        QCOMPARE(form_->ListView->Items().image_index(0), kPlaceholderImage + 1);
        // Taken from the middle, where the square picture covers the thumbnail.
        QVERIFY(test::near(test::shown_picture(*form_, 0).pixel(kStartEdge / 2, kStartEdge / 2),
                           test::kBlue));
    }

    void stalledListingGoesOnAndItsSubfoldersArriveLater_data() {
        QTest::addColumn<bool>("expand");
        QTest::addColumn<bool>("subfolders");
        QTest::newRow("expanded, with subfolders") << true << true;
        QTest::newRow("expanded, without") << true << false;
        QTest::newRow("selected, with subfolders") << false << true;
        QTest::newRow("selected, without") << false << false;
    }

    void stalledListingGoesOnAndItsSubfoldersArriveLater() {
        QFETCH(bool, expand);
        QFETCH(bool, subfolders);
        if (subfolders) {
            // Made out of order, so that the sorted result below shows that a late listing is put
            // in order like a prompt one.
            for (const char* name : {"b", "a", "c"}) make_folder(name);
        }
        make_file("file.txt");
        // This replaces the window, so the node has to be added afterwards.
        const auto gate = stall_listings();
        TTreeNode* node = node_for(base_);
        const qsizetype before = log_size();
        if (expand) {
            node->setExpanded(true);
        } else {
            form_->TreeView->setCurrentItem(node);
        }

        // Back on the main thread while the reading is held up.
        TRY_COMPARE(gate->waiting(), 1);
        QVERIFY(node->is_being_read());
        QCOMPARE(node->child(0)->text(0), QStringLiteral("\u2026"));
        QCOMPARE(node->isExpanded(), expand);
        QStringList lines = {listing_line(base_), left_running_line(base_)};
        QCOMPARE(tree_lines(before), lines);
        // The window goes on answering, and asking again starts no second
        // reading of the folder.
        bool answered = false;
        // A timer of 0 ms fires from the event loop, so it can run only if the main thread is not
        // stuck waiting for the folder.
        QTimer::singleShot(0, form_.get(), [&answered] { answered = true; });
        TRY_VERIFY(answered);
        form_->Get_pathnode_childs(node);
        QCOMPARE(tree_lines(before), lines);

        gate->open();
        // The result is taken over on the main thread, which needs its event loop to run; hence a
        // check that retries instead of a single one.
        TRY_VERIFY(!node->is_being_read());
        const std::vector<std::string> expected =
            subfolders ? std::vector<std::string>{"a", "b", "c"} : std::vector<std::string>{};
        QCOMPARE(captions_of(node), expected);
        for (const std::string& name : expected) lines.append(node_line(name));
        QCOMPARE(tree_lines(before), lines);
        // One pass through the gate in all: the second request above did not start a reading that
        // would have shown up late.
        QCOMPARE(gate->passed(), 1);
        // As a listing that answered at once leaves it.
        QCOMPARE(node->isExpanded(), expand && subfolders);
        // Asks the model, which decides whether the view draws an expand button. An expanded
        // folder without subfolders has lost the button and, by the check above, is closed again.
        TTreeView* tree = form_->TreeView;
        QCOMPARE(tree->model()->hasChildren(tree->indexFromItem(node)), subfolders);
        // The ended reading no longer counts towards the limit on readings left running.
        QCOMPARE(form_->TreeView->listings().left_running(), 0);
    }

    void readingThatEndsWithItsNodeGoneReachesNothing_data() {
        QTest::addColumn<Gone>("gone");
        QTest::addColumn<bool>("ends");
        QTest::newRow("node emptied") << Gone::node_emptied << true;
        QTest::newRow("node removed") << Gone::node_removed << true;
        QTest::newRow("window closed") << Gone::window_closed << true;
        QTest::newRow("window closed, reading never ends") << Gone::window_closed << false;
    }

    void readingThatEndsWithItsNodeGoneReachesNothing() {
        QFETCH(Gone, gone);
        QFETCH(bool, ends);
        make_folder("sub");
        auto token = std::make_shared<int>(0);
        // stall_listings() takes the token over, so the copies of the reader hold the sole strong
        // references. Once this has expired, neither the window nor the reading's thread holds a
        // reader any more.
        const std::weak_ptr<int> reader_alive = token;
        const auto gate = stall_listings(std::move(token));
        TTreeNode* node = node_for(base_);
        node->setExpanded(true);
        QVERIFY(node->is_being_read());
        const qsizetype before = log_size();

        if (gone == Gone::node_emptied) qDeleteAll(node->takeChildren());
        // Deleting the item also takes it out of the tree, so the late result has no node to go
        // to.
        if (gone == Gone::node_removed) delete node;
        // Closing waits for no reading, ended or not.
        if (gone == Gone::window_closed) form_.reset();
        // The reading is still held at the gate, which shows that emptying, removing or closing
        // returned without waiting for it.
        QCOMPARE(gate->waiting(), 1);
        // In this row the gate stays shut, so the reading is still blocked when the test ends.
        if (!ends) return;

        gate->open();
        if (form_) {
            // Once the count is 0 the result has been dealt with, so an empty log from here on
            // means it was dropped and not merely late.
            TRY_COMPARE(form_->TreeView->listings().left_running(), 0);
            QCOMPARE(test::messages_of(*form_, before), QStringList());
            if (gone == Gone::node_emptied) QCOMPARE(node->childCount(), 0);
        } else {
            // The reading's thread has let go of all it held, and whatever it
            // might have posted has had its chance to arrive.
            TRY_VERIFY(reader_alive.expired());
            // With the window gone, a result posted to it would be delivered here and would then
            // touch freed objects.
            QCoreApplication::processEvents();
        }
        QCOMPARE(gate->passed(), 1);
    }

    void listingsLeftRunningAreCapped() {
        const auto gate = stall_listings();
        // Each stalled reading needs a folder and a node of its own, since a second request for
        // the same node starts nothing.
        for (int i = 0; i < limits::kListingsLeftRunning; ++i) {
            TTreeNode* node = node_for(make_folder("stalled" + std::to_string(i)));
            node->setExpanded(true);
            QVERIFY(node->is_being_read());
        }
        TRY_COMPARE(gate->waiting(), limits::kListingsLeftRunning);

        const std::string path = make_folder("one_more");
        make_folder("one_more/sub");
        TTreeNode* node = node_for(path);
        const qsizetype before = log_size();
        node->setExpanded(true);
        // The 8 is written out, so the text has to change together with
        // limits::kListingsLeftRunning.
        QCOMPARE(test::messages_of(*form_, before),
                 QStringList({listing_line(path),
                              listing_line(path) + " put off: 8 folders are still being read"}));
        // Still the same number at the gate: the refused request did not start a reading.
        QCOMPARE(gate->waiting(), limits::kListingsLeftRunning);
        // Left as it was before: not read, with its button, closed.
        QVERIFY(!node->is_being_read());
        QVERIFY(node->HasChildren());
        QVERIFY(!node->isExpanded());

        gate->open();
        TRY_COMPARE(form_->TreeView->listings().left_running(), 0);
        // With the gate open and no readings left running, the same node can be listed as usual,
        // so being put off leaves no lasting mark on it.
        node->setExpanded(true);
        QCOMPARE(captions_of(node), std::vector<std::string>({"sub"}));
    }

    void emptyFolderLosesItsButtonAndIsListedAgain() {
        const std::string empty = make_folder("empty");
        TTreeNode* node = node_for(empty);
        QVERIFY(node->HasChildren());
        const qsizetype before = log_size();
        // First of the three listings counted in this test. It finds nothing, so the button goes
        // and the node does not stay open.
        node->setExpanded(true);
        QCOMPARE(node->childCount(), 0);
        QVERIFY(!node->HasChildren());
        QVERIFY(!node->isExpanded());
        QVERIFY(!form_->TreeView->model()->hasChildren(form_->TreeView->indexFromItem(node)));
        QCOMPARE(test::messages_of(*form_, before), QStringList({listing_line(empty)}));

        // Without a button, the "open" key opens nothing and lists nothing.
        TTreeView* tree = form_->TreeView;
        // NoUpdate moves the current item without selecting it; a selection would list the folder
        // and spoil the comparison after the key press.
        tree->selectionModel()->setCurrentIndex(tree->indexFromItem(node),
                                                QItemSelectionModel::NoUpdate);
        QTest::keyClick(tree, Qt::Key_Asterisk);
        QCOMPARE(test::messages_of(*form_, before), QStringList({listing_line(empty)}));

        // Each later selection lists it again; once it has a subfolder, the
        // button is back and the listing stops.
        form_->TreeView->setCurrentItem(node);
        // The second listing, started by the selection although the button is gone.
        QCOMPARE(test::messages_of(*form_, before).count(listing_line(empty)), 2);
        make_folder("empty/now_full");
        // Selecting a node that is already selected changes nothing and would not reach the
        // handler, so the selection is cleared before each new attempt.
        form_->TreeView->clearSelection();
        form_->TreeView->setCurrentItem(node);
        QCOMPARE(test::messages_of(*form_, before).count(listing_line(empty)), 3);
        QCOMPARE(captions_of(node), std::vector<std::string>({"now_full"}));
        QVERIFY(form_->TreeView->model()->hasChildren(form_->TreeView->indexFromItem(node)));
        QVERIFY(!node->isExpanded());
        form_->TreeView->clearSelection();
        form_->TreeView->setCurrentItem(node);
        // Still 3: the node has a child by now, so selecting it lists nothing.
        QCOMPARE(test::messages_of(*form_, before).count(listing_line(empty)), 3);
    }

    void selectionListsWithoutExpanding() {
        make_folder("sub");
        TTreeNode* node = node_for(base_);
        form_->TreeView->setCurrentItem(node);
        QCOMPARE(captions_of(node), std::vector<std::string>({"sub"}));
        // The button appears, but opening the node is left to the user.
        QVERIFY(!node->isExpanded());
        QCOMPARE(form_->current_folder_path(), base_);
    }

    void folderThatCannotBeListedWritesOnlyItsListingLine_data() {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing") << QStringLiteral("does/not/exist");
        QTest::newRow("a file") << QStringLiteral("plain.txt");
    }

    void folderThatCannotBeListedWritesOnlyItsListingLine() {
        QFETCH(QString, relative);
        make_file("plain.txt");
        // The "/" at the end makes "plain.txt/" a folder path, which fails for a plain file just
        // as the missing path does. Both end like an empty folder: no children, no button and no
        // error report.
        const std::string path = base_ + relative.toStdString() + '/';
        TTreeNode* node = node_for(path);
        const qsizetype before = log_size();
        node->setExpanded(true);
        QCOMPARE(test::messages_of(*form_, before), QStringList({listing_line(path)}));
        QCOMPARE(node->childCount(), 0);
        QVERIFY(!node->HasChildren());
        QVERIFY(!node->isExpanded());
    }

    void refusedNodeEndsTheListingWithAnErrorReport() {
        // Counts, and refuses the second node, only while armed.
        struct Refusal {
            bool armed = false;
            int inserted = 0;
        };
        // Shared with the check inside the window's options, so that the test can arm it after the
        // window has been built.
        const auto refusal = std::make_shared<Refusal>();
        TreeOptions tree;
        tree.insert_check = [refusal](const QString&) {
            // The count moves only while armed, so the root, the drives and the node under test
            // are let in uncounted. The second subfolder then brings it to 2 and is refused.
            if (refusal->armed && ++refusal->inserted == 2) {
                errno = ENOSPC;
                throw std::runtime_error("the tree is full");
            }
        };
        // patient() keeps the reading from being left in the background, since the lines are
        // compared right after setExpanded() returns.
        recreate_form(patient(std::move(tree)));
        for (const char* name : {"one", "two", "three"}) make_folder(name);
        TTreeNode* node = node_for(base_);
        // The collation order, not the order of creation: "one" goes in, "three" is refused and
        // "two" is not reached.
        const std::vector<std::string> order = {"one", "three", "two"};
        refusal->armed = true;
        const qsizetype before = log_size();
        node->setExpanded(true);
        refusal->armed = false;

        // "three" has its node line although it was refused, as that line is written before the
        // check. The report then gives the text for ENOSPC, not the exception's message.
        QCOMPARE(test::messages_of(*form_, before),
                 QStringList({listing_line(base_), node_line(order[0]), node_line(order[1]),
                              text(error_text(ENOSPC)), kListingFailure}));
        QCOMPARE(captions_of(node), std::vector<std::string>({order[0]}));
        // It has a child now, so it is never listed again.
        const qsizetype after = log_size();
        form_->TreeViewChange(node);
        QVERIFY(test::messages_of(*form_, after).filter(QStringLiteral("Get subfolders")).isEmpty());
    }

    void everyWayOfExpandingListsTheNode_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Right key") << QStringLiteral("right");
        QTest::newRow("Plus key") << QStringLiteral("plus");
        QTest::newRow("Asterisk key") << QStringLiteral("asterisk");
        QTest::newRow("expand button") << QStringLiteral("button");
        QTest::newRow("double click") << QStringLiteral("double click");
    }

    void everyWayOfExpandingListsTheNode() {
        QFETCH(QString, how);
        // "x" gets a subfolder of its own so that listing one level too many, as the asterisk's
        // expansion of a whole branch might, would add a line for "x" and be noticed.
        make_folder("x/y");
        TTreeNode* node = node_for(base_);
        form_->show();
        // The mouse cases need real positions, which the tree has once the window is laid out and
        // shown.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        TTreeView* tree = form_->TreeView;
        // Make it current and selected without the selection's handler
        // hearing of it, which would list it: a press on it then selects
        // nothing new, and only the expansion lists it.
        {
            const QSignalBlocker quiet(tree->selectionModel());
            tree->selectionModel()->setCurrentIndex(tree->indexFromItem(node),
                                                    QItemSelectionModel::ClearAndSelect);
        }
        const qsizetype before = log_size();
        const QRect row = tree->visualItemRect(node);
        if (how == "right") QTest::keyClick(tree, Qt::Key_Right);
        if (how == "plus") QTest::keyClick(tree, Qt::Key_Plus);
        if (how == "asterisk") QTest::keyClick(tree, Qt::Key_Asterisk);
        if (how == "button") {
            // The item's rectangle begins right of its expand button. Half an indentation to the
            // left of it is the middle of the button's column.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                              QPoint(row.left() - tree->indentation() / 2, row.center().y()));
        }
        if (how == "double click") double_click(tree->viewport(), row.center());
        TRY_VERIFY(node->isExpanded());
        QCOMPARE(captions_of(node), std::vector<std::string>({"x"}));
        // The expansion's own lines: one listing, of the node alone, and no
        // rebuild of the view, which a selection would have started.
        QCOMPARE(test::messages_of(*form_, before),
                 QStringList({listing_line(base_), node_line("x")}));
        // Even the asterisk stops at the node, because "x" had not been listed when the key was
        // pressed.
        QVERIFY(!node->Child(0)->isExpanded());
    }
};

QTEST_MAIN(FolderTreeTest)
#include "folder_tree_test.moc"
