// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnail view: what a rebuild shows for a folder, for no folder and
// at every size, and how it gets over a rebuild that failed half-way.

#include <sys/stat.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QPoint>
#include <QScreen>
#include <QImage>
#include <QMetaObject>
#include <QObject>
#include <QProgressBar>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "app/progress_bar.h"
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>
#include <map>
#include <stdexcept>

#include "platform/desktop_files.h"
#include "tests/support/screens.h"
#include "tests/support/thumb_test_window.h"
#include "thumbs/picture/pixels/packed_picture.h"
#include "thumbs/making/making_options.h"
#include "thumbs/making/thumbnail_cache.h"
#include "tests/support/try_wait.h"
#include "thumbs/image_numbers.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::test;

namespace {

// A folder of two JPEGs, a BMP, a text file, a hidden file and a subfolder
// with a picture of its own. The pictures are single colours whose shapes
// leave white bands on a square thumbnail.
struct MixedFolder {
    ScratchFolder folder;
    // Only top-level pictures appear here. verify_items expects a thumbnail for a name found in
    // this map and the placeholder for any other name, so a readable picture added to the folder
    // needs an entry too.
    std::map<std::string, Rgb> picture_colours{
        {"wide.jpg", kRed}, {"tall.jpeg", kGreen}, {"square.bmp", kBlue}};

    // Five of these entries are expected in the list: three pictures, notes.txt and .hidden. The
    // subfolder is not an item, and neither is the picture inside it.
    MixedFolder() {
        folder.write("wide.jpg", solid_jpeg(40, 20, kRed));
        folder.write("tall.jpeg", solid_jpeg(20, 40, kGreen));
        folder.write("square.bmp", solid_bmp(30, 30, kBlue));
        folder.write("notes.txt", text_bytes("not a picture"));
        folder.write(".hidden", text_bytes("hidden, and listed"));
        ::mkdir((folder.path() + "sub").c_str(), 0755);
        // Red like wide.jpg, but not in picture_colours: if a listing went down into subfolders,
        // the item and image counts would no longer fit.
        folder.write("sub/inner.jpg", solid_jpeg(8, 8, kRed));
    }

    const std::string& path() const { return folder.path(); }

    // An empty result means that the file is expected to show the placeholder, not that the name
    // is an error.
    std::optional<Rgb> colour_of(const std::string& name) const {
        const auto found = picture_colours.find(name);
        if (found == picture_colours.end()) return std::nullopt;
        return found->second;
    }
};

// A thumbnail of `colour` at `edge`: the right size, the colour in the middle,
// and not the placeholder.
bool is_thumbnail_of(const QImage& image, int edge, Rgb colour) {
    // The edge is in image pixels, so a caller with a scaled screen passes the device edge. The
    // centre lies inside the picture whatever its shape, for instance pixel (32, 32) at edge 64.
    // The colour is compared with near because JPEG is lossy.
    return image.width() == edge && image.height() == edge &&
           near(image.pixel(edge / 2, edge / 2), colour) && !is_placeholder(image, edge);
}

// Checks every item against the folder's files at `edge`: pictures show their
// thumbnails, numbered 1, 2, ... in list order; the others the placeholder.
void verify_items(const TMainForm& form, const MixedFolder& folder, int edge) {
    // By default a failed QtTest macro returns only from the function it stands in. A mismatch
    // here marks the test as failed, but the calling test carries on with its next line.
    const ThumbnailListModel& items = form.ListView->Items();
    // Picture numbers start at 1 because the placeholder takes the first place in the image list.
    // With the three pictures of MixedFolder the counter ends at 4, which is also the expected
    // size of the list: one placeholder and three thumbnails.
    int next_picture = 1;
    for (int row = 0; row < items.count(); ++row) {
        const std::string& name = items.file_name(row);
        const QImage shown = shown_picture(form, row);
        if (const std::optional<Rgb> colour = folder.colour_of(name)) {
            QCOMPARE(items.image_index(row), next_picture++);
            QVERIFY2(is_thumbnail_of(shown, edge, *colour), name.c_str());
        } else {
            QCOMPARE(items.image_index(row), kPlaceholderImage);
            QVERIFY2(is_placeholder(shown, edge), name.c_str());
        }
    }
    QCOMPARE(form.thumb_image_list()->count(), next_picture);
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data runs before its
// namesake and supplies the rows that QFETCH reads there. Each test builds its own folder and
// form, so none depends on what another left behind.
class ThumbnailViewTest : public QObject {
    Q_OBJECT

private slots:
    void folderShowsItsFilesThenTheirThumbnails();
    void nothingToListGivesAnEmptyView_data();
    void nothingToListGivesAnEmptyView();
    void sizeChangeRemakesEveryThumbnail_data();
    void sizeChangeRemakesEveryThumbnail();
    void nameThatIsNotUtf8GetsItsThumbnail();
    void namesThatMisleadShowEscaped_data();
    void namesThatMisleadShowEscaped();
    void selectionOfNoNodeDoesNothing();
    void captionShowsThePathWhateverItHolds_data();
    void captionShowsThePathWhateverItHolds();
    void thumbnailsFollowTheScreensScale_data();
    void thumbnailsFollowTheScreensScale();
    void workerOfAFailedRebuildIsDisposedOf_data();
    void workerOfAFailedRebuildIsDisposedOf();
    void folderSeenAgainShowsWhatItShowedFirst();
};

// Looks at the form at two moments: inside the listing_finished handler, while all items still
// show the placeholder, and again once the worker has ended. The first state is copied into locals
// because it is gone by the time the test can compare it.
void ThumbnailViewTest::folderShowsItsFilesThenTheirThumbnails() {
    const MixedFolder folder;
    const std::vector<std::string> expected = listing_order(folder.path());
    QCOMPARE(expected.size(), std::size_t{5});
    const auto form = created_form();

    // The list as the listing leaves it, before any thumbnail is made.
    std::vector<std::string> listed;
    std::vector<int> pictures_listed;
    int maximum_listed = -1;
    ThumbnailListModel& items = form->ListView->Items();
    // Connected before the folder is selected, so that the signal cannot be missed. The handler
    // writes to this function's locals by reference, and a QVERIFY that fails inside it leaves
    // only the handler.
    connect(&items, &ThumbnailListModel::listing_finished, this, [&] {
        listed = item_names(*form);
        for (int row = 0; row < items.count(); ++row) pictures_listed.push_back(items.image_index(row));
        maximum_listed = form->ProgressBar->maximum();
        QVERIFY(is_placeholder(shown_picture(*form, 0), kStartEdge));
    });

    select_folder(*form, folder.path());
    // Checked before the test waits for the worker: title, log line and a progress bar at 0 belong
    // to the selection itself, not to the making of thumbnails.
    QCOMPARE(form->windowTitle(), QString::fromStdString(folder.path()));
    QVERIFY(messages_of(*form).contains(folder_line(folder.path())));
    QCOMPARE(form->ProgressBar->value(), 0);

    // Served by the event loop, as for a user.
    TRY_VERIFY(form->thumb_thread()->Finished());
    QCOMPARE(form->thumb_thread()->ReturnValue(), kWorkerDone);
    QCOMPARE(listed, expected);
    QCOMPARE(pictures_listed, std::vector<int>(expected.size(), kPlaceholderImage));
    // Five listed files give a maximum of 4, already set when the listing ends. An empty list
    // gives 0, as nothingToListGivesAnEmptyView expects.
    QCOMPARE(maximum_listed, 4);

    QCOMPARE(item_names(*form), expected);
    QCOMPARE(items.rowCount(), 5);
    for (int row = 0; row < items.count(); ++row) {
        // These names are plain ASCII, so caption and file name agree. Names that need escaping
        // have tests of their own, where the two differ.
        QCOMPARE(items.caption(row), QString::fromStdString(expected[static_cast<std::size_t>(row)]));
    }
    verify_items(*form, folder, kStartEdge);
    QVERIFY(is_placeholder(form->thumb_image_list()->pixmap(kPlaceholderImage).toImage(), kStartEdge));
    QCOMPARE(form->ProgressBar->maximum(), 4);
    QCOMPARE(form->ProgressBar->value(), 4);
    QVERIFY(messages_of(*form).filter(QStringLiteral("Error in procedure")).isEmpty());
}

namespace {
enum class NothingToList { storage_root, size_before_any_folder, missing_folder, subfolders_only };
}  // namespace

void ThumbnailViewTest::nothingToListGivesAnEmptyView_data() {
    QTest::addColumn<NothingToList>("what");
    QTest::newRow("storage root") << NothingToList::storage_root;
    QTest::newRow("size changed before any folder") << NothingToList::size_before_any_folder;
    QTest::newRow("missing folder") << NothingToList::missing_folder;
    QTest::newRow("subfolders only") << NothingToList::subfolders_only;
}

void ThumbnailViewTest::nothingToListGivesAnEmptyView() {
    QFETCH(NothingToList, what);
    const ScratchFolder folder;
    const auto form = created_form();
    // Stays empty for the storage root and for the size change, so the shared checks below then
    // expect an empty title and a log line for an empty path.
    std::string path;
    switch (what) {
    case NothingToList::storage_root: {
        // Away from the root first, so that coming back is a change.
        TTreeNode* root = form->TreeView->TopNode();
        select_folder(*form, folder.path());
        form->TreeView->setCurrentItem(root);
        break;
    }
    case NothingToList::size_before_any_folder:
        // QComboBox signals only a real change of index, so the position must differ from the
        // starting one. No folder has been selected yet when this rebuild begins.
        form->thumb_size_ComboBox->setCurrentIndex(4);
        break;
    case NothingToList::missing_folder:
        path = folder.path() + "gone/";
        select_folder(*form, path);
        break;
    case NothingToList::subfolders_only:
        path = folder.path();
        ::mkdir((path + "one").c_str(), 0755);
        ::mkdir((path + "two").c_str(), 0755);
        // A picture one level down must not turn up in the list of its parent.
        folder.write("one/inside.bmp", solid_bmp(4, 4, kBlue));
        select_folder(*form, path);
        break;
    }
    QCOMPARE(form->windowTitle(), QString::fromStdString(path));
    // The storage root case logs two folder lines, one for leaving the root and one for coming
    // back, so the last one is compared.
    QCOMPARE(messages_of(*form).filter(QStringLiteral("Current_folder_path")).last(), folder_line(path));

    // Even with nothing to list, a worker is created and has to end normally.
    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(form->ListView->Items().count(), 0);
    QCOMPARE(form->ProgressBar->maximum(), 0);
    QCOMPARE(form->ProgressBar->value(), 0);
    // Read from the combo box because one of the cases changes the size; the placeholder must have
    // the size now selected.
    const int edge = Thumb_sizes[static_cast<std::size_t>(form->thumb_size_ComboBox->currentIndex())];
    QCOMPARE(form->thumb_image_list()->count(), 1);
    QVERIFY(is_placeholder(form->thumb_image_list()->pixmap(kPlaceholderImage).toImage(), edge));
    QVERIFY(messages_of(*form).filter(QStringLiteral("Tmake_thumbnails_in_folder")).isEmpty());
}

void ThumbnailViewTest::sizeChangeRemakesEveryThumbnail_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // The numbers are positions in the size combo box, which also index Thumb_sizes: 0 is 24, 1 is
    // 32, 3 is 100, 4 is 150 and 5 is 200.
    QTest::newRow("64 to 24") << kStartSizePosition << 0;
    QTest::newRow("64 to 32") << kStartSizePosition << 1;
    QTest::newRow("24 to 64") << 0 << kStartSizePosition;
    QTest::newRow("64 to 100") << kStartSizePosition << 3;
    QTest::newRow("64 to 150") << kStartSizePosition << 4;
    QTest::newRow("64 to 200") << kStartSizePosition << 5;
}

void ThumbnailViewTest::sizeChangeRemakesEveryThumbnail() {
    QFETCH(int, from);
    QFETCH(int, to);
    const MixedFolder folder;
    const auto form = created_form();
    // Set before the folder is selected, so that the first set of thumbnails is made at the old
    // size. For rows that begin at the starting position this changes nothing.
    form->thumb_size_ComboBox->setCurrentIndex(from);
    select_folder(*form, folder.path());
    // The first rebuild runs to its end, so the size change has a complete set of thumbnails to
    // replace.
    QCOMPARE(finish_worker(*form), kWorkerDone);

    form->thumb_size_ComboBox->setCurrentIndex(to);
    QCOMPARE(finish_worker(*form), kWorkerDone);
    const auto position = static_cast<std::size_t>(to);
    const int edge = Thumb_sizes[position];
    QCOMPARE(form->current_folder_path(), folder.path());
    QCOMPARE(form->windowTitle(), QString::fromStdString(folder.path()));
    QCOMPARE(item_names(*form), listing_order(folder.path()));
    QCOMPARE(form->thumb_image_list()->edge(), edge);
    verify_items(*form, folder, edge);
    // Thumb_font_sizes runs parallel to Thumb_sizes: one position selects both the edge and the
    // point size of the captions.
    QCOMPARE(form->ListView->font().pointSize(), Thumb_font_sizes[position]);
    QCOMPARE(form->ListView->iconSize(), QSize(edge, edge));
}

void ThumbnailViewTest::nameThatIsNotUtf8GetsItsThumbnail() {
    const ScratchFolder folder;
    // In UTF-8 the byte e9 opens a sequence of three bytes, but a full stop follows it, so the
    // name cannot be decoded. The file has to be opened by its raw bytes, and a name that went
    // through QString and back would no longer match.
    const std::string name = "caf\xe9.bmp";
    folder.write(name, solid_bmp(10, 10, kBlue));
    const auto form = created_form();
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);

    const ThumbnailListModel& items = form->ListView->Items();
    QCOMPARE(items.count(), 1);
    // The model keeps two forms of a name: file_name holds the bytes as they are on disk, caption
    // the escaped text for display.
    QCOMPARE(items.file_name(0), name);
    QCOMPARE(items.caption(0), QStringLiteral("caf\\xe9.bmp"));
    QCOMPARE(items.data(items.index(0), Qt::DisplayRole).toString(), items.caption(0));
    QCOMPARE(items.image_index(0), 1);
    QVERIFY(near(shown_picture(*form, 0).pixel(32, 32), kBlue));
    QVERIFY(messages_of(*form).filter(QStringLiteral("Error in procedure")).isEmpty());
}

void ThumbnailViewTest::namesThatMisleadShowEscaped_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // A line feed is legal in a POSIX file name. Shown raw, it would split one log entry over two
    // lines.
    QTest::newRow("line feed") << QByteArray("two\nlines") << QStringLiteral("two\\nlines");
    // The bytes e2 80 ae are U+202E in UTF-8. Unescaped, it makes the text after it read from
    // right to left, so that "gpj" would look like "jpg".
    QTest::newRow("right-to-left override") << QByteArray("rtl-\xe2\x80\xaegpj")
                                            << QStringLiteral("rtl-\\u202egpj");
    QTest::newRow("bytes that are not UTF-8") << QByteArray("caf\xe9") << QStringLiteral("caf\\xe9");
}

// A folder and its files of one such name: every place that shows the name
// shows it escaped, and every file operation still uses its bytes.
void ThumbnailViewTest::namesThatMisleadShowEscaped() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const ScratchFolder base;
    const std::string odd = name.toStdString();
    const std::string path = base.path() + odd + '/';
    ::mkdir(path.c_str(), 0755);
    base.write(odd + '/' + odd + ".bmp", solid_bmp(10, 10, kBlue));
    // A .jpg without JPEG data makes loading fail, which brings the odd name into an error line of
    // the log as well.
    base.write(odd + '/' + odd + ".jpg", text_bytes("no JPEG"));
    const QString shown_path = QString::fromStdString(base.path()) + shown + u'/';

    const auto form = created_form();
    // Marks the end of the log before the selection, so that the lines read later are only those
    // written from here on.
    const qsizetype first_line = form->program_log()->Entries().size();
    TTreeNode* node = select_folder(*form, path);
    QCOMPARE(finish_worker(*form), kWorkerDone);

    QCOMPARE(node->text(0), shown_path);
    // The tree node shows the escaped path but carries the real one in its data.
    QCOMPARE(node->Data.Path, path);
    QCOMPARE(form->windowTitle(), shown_path);
    const ThumbnailListModel& items = form->ListView->Items();
    QCOMPARE(items.count(), 2);
    // Rows are looked up by file name, so the test does not depend on the order in which the two
    // files are listed.
    std::map<std::string, int> rows;
    for (int row = 0; row < items.count(); ++row) rows[items.file_name(row)] = row;
    // Must come before the lookups below: operator[] on a map adds a missing name with row 0,
    // which would hide its absence.
    QVERIFY(rows.count(odd + ".bmp") == 1 && rows.count(odd + ".jpg") == 1);
    const int bmp = rows[odd + ".bmp"];
    QCOMPARE(items.caption(bmp), shown + QStringLiteral(".bmp"));
    QCOMPARE(items.caption(rows[odd + ".jpg"]), shown + QStringLiteral(".jpg"));
    QVERIFY(near(shown_picture(*form, bmp).pixel(32, 32), kBlue));
    form->ListView->Items().announce_pending();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->ListView);
    QVERIFY(list != nullptr && list->childCount() == 2);
    QCOMPARE(list->child(bmp)->text(QAccessible::Name), shown + QStringLiteral(".bmp"));

    // Covers the tree, the current folder, the search for subfolders and the failed picture. Each
    // line only has to be present; order and other lines do not matter.
    const QStringList expected_lines{
        QStringLiteral("Add new folder tree node \"") + shown_path + u'"',
        QStringLiteral("Current_folder_path: \"") + shown_path + u'"',
        QStringLiteral("Get subfolders of \"") + shown_path + u'"',
        QStringLiteral("Error to load Jpg image ") + shown + QStringLiteral(".jpg")};
    const QStringList lines = messages_of(*form, first_line);
    for (const QString& line : expected_lines) QVERIFY2(lines.contains(line), qPrintable(line));
    // Each line one line, reading as it is stored.
    for (const QString& line : lines) {
        // The replacement character is what Qt puts in place of bytes it cannot decode, so finding
        // one would mean that a raw name was converted without escaping.
        QVERIFY2(!line.contains(u'\n') && !line.contains(QChar(0x202e)) &&
                     !line.contains(QChar::ReplacementCharacter),
                 qPrintable(line));
    }
}

void ThumbnailViewTest::selectionOfNoNodeDoesNothing() {
    const MixedFolder folder;
    const auto form = created_form();
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    const QStringList before = messages_of(*form);
    // Kept to show that no rebuild took place: a rebuild would put another worker in its place and
    // add lines to the log.
    const Tmake_thumbnails_in_folder* worker = form->thumb_thread();

    // clearSelection leaves the tree's current item as it is, so the handler is also called
    // directly with no node.
    form->TreeView->clearSelection();
    form->TreeViewChange(nullptr);
    QCOMPARE(messages_of(*form), before);
    QCOMPARE(form->thumb_thread(), worker);
    QCOMPARE(form->current_folder_path(), folder.path());
    QCOMPARE(form->ListView->Items().count(), 5);
}

void ThumbnailViewTest::captionShowsThePathWhateverItHolds_data() {
    QTest::addColumn<QString>("name");
    // Qt reads "[*]" in a title as its "modified" marker.
    QTest::newRow("marker") << QStringLiteral("x[*]y");
    // Qt turns a doubled marker into one literal "[*]" and drops a single one. Passed on
    // unchanged, this name would lose half of itself and "x[*]y" would become "xy".
    QTest::newRow("two markers in a row") << QStringLiteral("[*][*]");
    QTest::newRow("three markers apart") << QStringLiteral("[*]a[*]b[*]");
    // Not a marker for Qt, so it has to come through without being doubled.
    QTest::newRow("half a marker") << QStringLiteral("x[*");
}

void ThumbnailViewTest::captionShowsThePathWhateverItHolds() {
    QFETCH(QString, name);
    const ScratchFolder folder;
    const std::string path = folder.path() + name.toStdString() + '/';
    ::mkdir(path.c_str(), 0755);
    const auto form = created_form();
    // Asking for the window id creates the native window. Without it windowHandle() would be null,
    // as the form is never shown here.
    form->winId();
    select_folder(*form, path);
    // What the window system is given, after Qt's own reading of the title.
    QCOMPARE(form->windowHandle()->title(), QString::fromStdString(path));
    QCOMPARE(finish_worker(*form), kWorkerDone);
}

void ThumbnailViewTest::thumbnailsFollowTheScreensScale_data() {
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<bool>("remade");
    QTest::newRow("to a screen of scale 2") << QStringList{"two"} << 2.0 << true;
    // The ratio ends where it began, yet two rebuilds are expected, one for each change of scale
    // on the way.
    QTest::newRow("there and back") << QStringList{"two", "one"} << 1.0 << true;
    QTest::newRow("to another screen of scale 1") << QStringList{"also one"} << 1.0 << false;
    // A screen's resolution announced anew, its scale unchanged.
    QTest::newRow("same scale announced") << QStringList{} << 1.0 << false;
}

// Run by ctest on three offscreen screens (tests/data/three_screens.json)
// given the scales 1, 2 and 1 through Qt's own per-screen scale factors,
// which every Qt 6 gives a window on that screen; the platform's own ratio
// in the file reaches windows on Qt 6.4 only.
void ThumbnailViewTest::thumbnailsFollowTheScreensScale() {
    QFETCH(QStringList, screens);
    QFETCH(qreal, ratio);
    QFETCH(bool, remade);
    // In a run without the three named screens there is nothing to move between, so the test is
    // skipped and does not fail.
    if (screen_named(QStringLiteral("two")) == nullptr) QSKIP("needs the screens of scales 1, 2 and 1");
    const MixedFolder folder;
    const auto form = created_form();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The rows count on starting at scale 1; from another screen the moves would not give the
    // changes they describe.
    QCOMPARE(form->windowHandle()->screen(), screen_named(QStringLiteral("one")));
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    // Images, worker and log are remembered to prove that nothing was rebuilt. The length of the
    // log also marks where the lines of later rebuilds start.
    const TImageList* images = form->thumb_image_list();
    const Tmake_thumbnails_in_folder* worker = form->thumb_thread();
    const QStringList before = messages_of(*form);

    for (const QString& name : screens) {
        QScreen* target = screen_named(name);
        // Newer Qt gives a window the screen its place lies on, so it is
        // moved there as well as told.
        form->windowHandle()->setScreen(target);
        form->move(target->geometry().topLeft() + QPoint(20, 20));
        TRY_VERIFY(form->windowHandle()->screen() == target);
        // The window follows its ratio once Qt has finished moving it.
        TRY_COMPARE(form->ListView->devicePixelRatioF(), target->devicePixelRatio());
        // Delivers what is still queued after the move, so that each screen's change is dealt with
        // before the next move or the checks.
        QCoreApplication::sendPostedEvents();
    }
    if (screens.isEmpty()) {
        QScreen* screen = form->windowHandle()->screen();
        // The signal is emitted by hand with the present value, which imitates an announcement
        // that changes nothing.
        emit screen->logicalDotsPerInchChanged(screen->logicalDotsPerInch());
        QCoreApplication::sendPostedEvents();
    }

    QCOMPARE(form->ListView->devicePixelRatioF(), ratio);
    if (!remade) {
        QCOMPARE(form->thumb_image_list(), images);
        QCOMPARE(form->thumb_thread(), worker);
        QCOMPARE(messages_of(*form), before);
        return;
    }
    // Each rebuild logs the folder once, so going to "two" and back to "one" must add exactly two
    // such lines.
    QCOMPARE(messages_of(*form, before.size()).count(folder_line(folder.path())), screens.size());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    QCOMPARE(form->thumb_image_list()->device_pixel_ratio(), ratio);
    // Every picture made again at the new ratio; at 2 the placeholder is
    // drawn for 128 pixels, so only its size is the same as at 1.
    const int device_edge = TImageList::device_edge_for(kStartEdge, ratio);
    const ThumbnailListModel& items = form->ListView->Items();
    for (int row = 0; row < items.count(); ++row) {
        const QImage shown = shown_picture(*form, row);
        QCOMPARE(shown.size(), QSize(device_edge, device_edge));
        if (const std::optional<Rgb> colour = folder.colour_of(items.file_name(row))) {
            QVERIFY(is_thumbnail_of(shown, device_edge, *colour));
        }
    }
}

namespace {
enum class Disposal { next_rebuild, window_closed };
}  // namespace

void ThumbnailViewTest::workerOfAFailedRebuildIsDisposedOf_data() {
    QTest::addColumn<Disposal>("disposal");
    QTest::newRow("by the next rebuild") << Disposal::next_rebuild;
    QTest::newRow("by closing the window") << Disposal::window_closed;
}

void ThumbnailViewTest::workerOfAFailedRebuildIsDisposedOf() {
    QFETCH(Disposal, disposal);
    const ScratchFolder folder;
    folder.write("one.bmp", solid_bmp(10, 10, kBlue));
    folder.write("two.txt", text_bytes("text"));
    // The view refuses the new pictures after the worker was created, until
    // told otherwise.
    const auto refuses = std::make_shared<bool>(true);
    // The callback throws as long as the flag is set. The flag is shared, so the test can clear it
    // later while the form still holds the callback.
    auto form = std::make_unique<TMainForm>(open_with_desktop, MakingOptions{}, [refuses](const TImageList&) {
        if (*refuses) throw std::runtime_error("The view cannot take the pictures");
    });
    form->FormCreate();
    select_folder(*form, folder.path());

    const QStringList messages = messages_of(*form);
    // The error is located relative to the last line for this folder: one line that is not an
    // error heading comes between, then the heading itself.
    const qsizetype line = messages.lastIndexOf(folder_line(folder.path()));
    QVERIFY(line >= 0 && line + 2 < messages.size());
    QVERIFY(!messages[line + 1].startsWith(QStringLiteral("Error in procedure")));
    QCOMPARE(messages[line + 2], QStringLiteral("Error in procedure procedure TMainForm.rebild_thumb;"));
    QVERIFY(form->thumb_thread() != nullptr);
    // The failed rebuild leaves a worker that exists but has not ended. This is the state that the
    // next rebuild or the closing of the window must cope with.
    QVERIFY(!form->thumb_thread()->Finished());
    QCOMPARE(form->ListView->Items().count(), 0);

    if (disposal == Disposal::next_rebuild) {
        *refuses = false;
        form->thumb_size_ComboBox->setCurrentIndex(3);
        QCOMPARE(finish_worker(*form), kWorkerDone);
        QCOMPARE(form->ListView->Items().count(), 2);
        // The placeholder and the thumbnail of one.bmp; two.txt adds an item to the list but no
        // image.
        QCOMPARE(form->thumb_image_list()->count(), 2);
        QCOMPARE(form->thumb_image_list()->pixmap(1).size(), QSize(100, 100));
    } else {
        // The spy keeps copies of the signal's arguments, so they can still be read after the form
        // is gone. Closing must add this one entry and no error.
        QSignalSpy added(form->program_log(), &ProgramLog::entry_added);
        form.reset();
        QCOMPARE(added.size(), 1);
        QCOMPARE(message_of(added.first().first().toString()), QStringLiteral("Program begin to destroy ..."));
    }
}

namespace {

// All that a visit of a folder shows and logs.
struct Visit {
    std::vector<std::string> names;
    std::vector<int> image_indexes;
    std::vector<QImage> shown;
    // Shared pointers compare by address, so equal vectors mean the same objects and not merely
    // equal pixels.
    std::vector<std::shared_ptr<const PackedPicture>> squares;
    int progress_maximum = -1;
    std::vector<int> progress_positions;
    QStringList messages;
};

Visit visit(TMainForm& form, const std::string& path) {
    Visit seen;
    const qsizetype first_line = form.program_log()->Entries().size();
    // Follows the bar for the length of one visit. The lambda refers to the local result, so it
    // must be disconnected before this function returns, or a later change would write to an
    // object that may be gone.
    const QMetaObject::Connection follow = QObject::connect(
        form.ProgressBar, &QProgressBar::valueChanged,
        [&seen](int position) { seen.progress_positions.push_back(position); });
    select_folder(form, path);
    finish_worker(form);
    QObject::disconnect(follow);
    seen.names = item_names(form);
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) {
        seen.image_indexes.push_back(items.image_index(row));
        seen.shown.push_back(shown_picture(form, row));
    }
    // Starts at 1 to leave out the placeholder.
    for (int index = 1; index < form.thumb_image_list()->count(); ++index) {
        seen.squares.push_back(form.thumb_image_list()->packed(index));
    }
    seen.progress_maximum = form.ProgressBar->maximum();
    seen.messages = messages_of(form, first_line);
    return seen;
}

}  // namespace

// A folder shown again after another one: the same items, squares, progress
// and log lines, the squares the very ones kept from the first visit.
void ThumbnailViewTest::folderSeenAgainShowsWhatItShowedFirst() {
    const MixedFolder folder;
    // Its failure must be logged on both visits, so a result taken from the cache has to repeat
    // the error line too.
    folder.folder.write("broken.jpg", text_bytes("not a JPEG"));
    const ScratchFolder other;
    other.write("other.bmp", solid_bmp(10, 10, kGreen));
    MakingOptions making;
    making.cache_settle = std::chrono::nanoseconds(0);  // keeps what was only just written
    const auto form = created_form(making);

    const Visit first = visit(*form, folder.path());
    // Puts another folder in between, so that selecting the first one again is a real change and
    // starts a rebuild.
    visit(*form, other.path());
    const Visit again = visit(*form, folder.path());

    // Four files have picture names, but the broken one gets no image of its own and leaves three
    // squares.
    QCOMPARE(first.squares.size(), std::size_t{3});
    QCOMPARE(first.messages.filter(QStringLiteral("Error to load Jpg image broken.jpg")).size(), 1);
    QCOMPARE(again.names, first.names);
    QCOMPARE(again.image_indexes, first.image_indexes);
    QCOMPARE(again.shown, first.shown);
    // Passes only if the second visit reuses the kept pictures; thumbnails made anew would have
    // other addresses even with the same pixels.
    QCOMPARE(again.squares, first.squares);
    QCOMPARE(again.progress_maximum, first.progress_maximum);
    QCOMPARE(again.progress_positions, first.progress_positions);
    QCOMPARE(again.messages, first.messages);
}

// Supplies main, which creates the application object and runs the tests. The moc output is
// included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(ThumbnailViewTest)
#include "thumbnail_view_test.moc"
