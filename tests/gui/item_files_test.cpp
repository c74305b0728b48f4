// SPDX-License-Identifier: GPL-3.0-or-later
// The icon list hands its items' files to the desktop: opened on a double
// click or Enter, offered as file: URLs when dragged out. The exact name
// reaches the desktop, only regular files go, and a file that cannot be
// opened is named in the program log.

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDrag>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QModelIndex>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/thumb_test_window.h"
#include "tests/support/try_wait.h"

using namespace vignettory;
using namespace vignettory::test;

namespace {

// Stands in for the desktop: records what it is given, and takes it or not.
struct RecordingDesktop {
    // Shared with the closure that opener() returns, so the test reads the addresses here after
    // the window has added them through its own copy of the pointer.
    std::shared_ptr<QList<QUrl>> opened = std::make_shared<QList<QUrl>>();
    // Copied when opener() is called. A test that wants a refusal must set it before it creates
    // the form.
    bool takes = true;

    // The closure holds the list and the answer themselves, not this struct. The address is added
    // before the answer is given, so a refused file is recorded as well.
    DesktopOpener opener() const {
        return [opened = opened, takes = takes](const QUrl& url) {
            opened->append(url);
            return takes;
        };
    }
};

// Compares the name byte for byte and gives -1 when no row has it. Callers therefore look up a row
// only after the worker has listed the folder.
int row_of(const TMainForm& form, const std::string& name) {
    const ThumbnailListModel& items = form.ListView->Items();
    for (int row = 0; row < items.count(); ++row) {
        if (items.file_name(row) == name) return row;
    }
    return -1;
}

// A shown window with the folder listed and its thumbnails made.
std::unique_ptr<TMainForm> window_showing(const std::string& folder, const DesktopOpener& opener) {
    auto form = created_form(opener);
    form->show();
    // Null tells the caller that the window never appeared. QVERIFY cannot be used here, as it
    // returns without a value, so callers check the pointer themselves.
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    select_folder(*form, folder);
    finish_worker(*form);
    // Callers go on to ask the view for an item's rectangle and click in it, for which the view
    // must already know the rows.
    form->ListView->Items().announce_pending();
    return form;
}

// The length is passed along and nothing is decoded, so a name that is not UTF-8 keeps its bytes.
QByteArray bytes_of(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The tests list a scratch folder in a real main form whose desktop is a RecordingDesktop, act on
// an item, and compare what was recorded or logged. Some call ListViewActivate() directly; others
// send mouse and key events, and need a window that is shown.
class ItemFilesTest : public QObject {
    Q_OBJECT

private slots:
    void theDesktopGetsTheExactName_data();
    void theDesktopGetsTheExactName();
    void doubleClickAndEnterOpen_data();
    void doubleClickAndEnterOpen();
    void whatCannotBeOpenedIsNamedInTheLog_data();
    void whatCannotBeOpenedIsNamedInTheLog();
    void aDragOffersTheFileForCopying();
};

// Gives a name as its bytes on disk and the encoded form that must end the URL. Both are byte
// arrays because one of the names is not valid text.
void ItemFilesTest::theDesktopGetsTheExactName_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("plain") << QByteArray("IMG_0042.JPG") << QByteArray("IMG_0042.JPG");
    QTest::newRow("spaces") << QByteArray("trip 9 at dusk.jpg") << QByteArray("trip%209%20at%20dusk.jpg");
    QTest::newRow("hash") << QByteArray("#2 of 3.jpg") << QByteArray("%232%20of%203.jpg");
    // The percent sign in the name is encoded itself. Passed on as it stands, the name would
    // decode to 100%.jpg, which is another file.
    QTest::newRow("percent") << QByteArray("100%25.jpg") << QByteArray("100%2525.jpg");
    QTest::newRow("query") << QByteArray("why?.jpg") << QByteArray("why%3F.jpg");
    QTest::newRow("what a shell reads") << QByteArray("a'b\"c;$(x)`y`&.jpg")
                                        << QByteArray("a%27b%22c%3B%24%28x%29%60y%60%26.jpg");
    // Each byte is encoded by itself, so the first letter, two bytes long in UTF-8, becomes
    // %C3%84.
    QTest::newRow("UTF-8") << QByteArray("\xc3\x84lteres caf\xc3\xa9.jpg")
                           << QByteArray("%C3%84lteres%20caf%C3%A9.jpg");
    // A lone E9 byte is not UTF-8. Taken through a QString it would become a replacement
    // character, and the URL would name no existing file.
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9.jpg") << QByteArray("caf%E9.jpg");
    QTest::newRow("line break") << QByteArray("two\nlines.jpg") << QByteArray("two%0Alines.jpg");
}

void ItemFilesTest::theDesktopGetsTheExactName() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, encoded);
    const ScratchFolder folder;
    const std::string file_name = name.toStdString();
    folder.write(file_name, solid_jpeg(8, 8, kRed));
    RecordingDesktop desktop;
    const auto form = created_form(desktop.opener());
    select_folder(*form, folder.path());
    // The row looked up next exists only once the worker has listed the folder.
    QCOMPARE(finish_worker(*form), kWorkerDone);

    form->ListViewActivate(row_of(*form, file_name));
    QCOMPARE(desktop.opened->size(), 1);
    const QUrl url = desktop.opened->first();
    // The scratch folder's path holds nothing that needs encoding.
    QCOMPARE(url.toEncoded(), "file://" + bytes_of(folder.path()) + encoded);
    // Decoded as bytes rather than as a QString, so that the E9 row can be compared too. The fully
    // encoded path is plain ASCII, and toLatin1() loses nothing of it.
    QCOMPARE(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()),
             bytes_of(folder.file(file_name)));
    QVERIFY(url.isLocalFile());
    QVERIFY(url.host().isEmpty());
    // Where the name is text, it is the path Qt's own programs read from it.
    if (QString::fromUtf8(name).toUtf8() == name) {
        // Skipped for the name with the lone E9 byte, which does not survive the way to a QString
        // and back.
        QCOMPARE(url.toLocalFile(), QString::fromStdString(folder.file(file_name)));
    }
    QVERIFY(messages_of(*form).filter(QStringLiteral("Cannot open")).isEmpty());
}

void ItemFilesTest::doubleClickAndEnterOpen_data() {
    QTest::addColumn<bool>("double_click");
    QTest::newRow("double click") << true;
    QTest::newRow("Enter") << false;
}

// With two files in the folder, opening the wrong item would show in the recorded URL.
void ItemFilesTest::doubleClickAndEnterOpen() {
    QFETCH(bool, double_click);
    const ScratchFolder folder;
    folder.write("harbour.jpg", solid_jpeg(8, 8, kRed));
    folder.write("night.jpg", solid_jpeg(8, 8, kBlue));
    RecordingDesktop desktop;
    const auto form = window_showing(folder.path(), desktop.opener());
    QVERIFY(form);
    const int row = row_of(*form, "night.jpg");
    const QModelIndex index = form->ListView->Items().index(row);
    // visualRect() is in the viewport's coordinates, which is why the mouse events below go to the
    // viewport and not to the list view.
    const QPoint centre = form->ListView->visualRect(index).center();

    // A single click selects and opens nothing.
    QTest::mouseClick(form->ListView->viewport(), Qt::LeftButton, {}, centre);
    // Enter acts on the current item, so the key press below relies on this click having made it
    // current.
    QCOMPARE(form->ListView->currentIndex(), index);
    QVERIFY(desktop.opened->isEmpty());
    if (double_click) {
        QTest::mouseDClick(form->ListView->viewport(), Qt::LeftButton, {}, centre);
    } else {
        QTest::keyClick(form->ListView, Qt::Key_Return);
    }
    // The whole list is compared, so a gesture that opened the file twice would fail here.
    QCOMPARE(*desktop.opened, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.file("night.jpg")))});
}

namespace {
// The FIFO is there before the folder is listed; the next two change the disk after the listing;
// the last leaves a good file and has the desktop turn it down.
enum class Unopenable { fifo, folder_in_its_place, deleted, desktop_refuses };
}  // namespace

void ItemFilesTest::whatCannotBeOpenedIsNamedInTheLog_data() {
    QTest::addColumn<Unopenable>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("FIFO") << Unopenable::fifo << QStringLiteral("not a regular file");
    QTest::newRow("a folder in the file's place") << Unopenable::folder_in_its_place
                                                  << QStringLiteral("not a regular file");
    QTest::newRow("deleted") << Unopenable::deleted << QStringLiteral("No such file or directory");
    QTest::newRow("the desktop refuses") << Unopenable::desktop_refuses
                                         << QStringLiteral("the desktop started no application for it");
}

// The folder is listed first and the file changed afterwards, so the checks can pass only if the
// file is looked at again when it is activated.
void ItemFilesTest::whatCannotBeOpenedIsNamedInTheLog() {
    QFETCH(Unopenable, kind);
    QFETCH(QString, reason);
    const ScratchFolder folder;
    // Named so that the log shows it escaped.
    const std::string name = "line\nbreak \xe9.jpg";
    const std::string path = folder.file(name);
    if (kind == Unopenable::fifo) {
        // A plain open of a FIFO for reading waits for a writer. The worker must still finish, and
        // the item must still be listed.
        QCOMPARE(::mkfifo(path.c_str(), 0600), 0);
    } else {
        folder.write(name, solid_jpeg(8, 8, kRed));
    }
    RecordingDesktop desktop;
    desktop.takes = kind != Unopenable::desktop_refuses;
    const auto form = created_form(desktop.opener());
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    // What changed since the folder was listed.
    if (kind == Unopenable::folder_in_its_place || kind == Unopenable::deleted) QCOMPARE(::unlink(path.c_str()), 0);
    // mkdir() fails on a name in use, so the file has to be unlinked first.
    if (kind == Unopenable::folder_in_its_place) QCOMPARE(::mkdir(path.c_str(), 0700), 0);
    // Start-up and listing write lines of their own; only those after this count are compared.
    const qsizetype before = form->program_log()->Entries().size();

    form->ListViewActivate(row_of(*form, name));
    // The path ends in a slash, as the name is joined straight to it. The line break shows as a
    // backslash and an n, and the byte E9 as four characters, so the message stays on one line.
    const QString line = QStringLiteral("Cannot open file \"") + QString::fromStdString(folder.path()) +
                         QStringLiteral("line\\nbreak \\xe9.jpg\": ") + reason;
    QCOMPARE(messages_of(*form, before), QStringList{line});
    // Only a regular file gets as far as the desktop, which then refuses it; the other three kinds
    // are stopped before.
    QCOMPARE(desktop.opened->size(), kind == Unopenable::desktop_refuses ? 1 : 0);
    // Nor is it offered to a drag.
    const QModelIndex index = form->ListView->Items().index(row_of(*form, name));
    // The caller owns what mimeData() returns. Null means there is nothing to drag.
    const std::unique_ptr<QMimeData> offered(form->ListView->model()->mimeData({index}));
    // A refusal by the desktop says nothing against the file itself, so that one is still offered.
    QCOMPARE(offered == nullptr, kind != Unopenable::desktop_refuses);
}

void ItemFilesTest::aDragOffersTheFileForCopying() {
    const ScratchFolder folder;
    folder.write("harbour #1.jpg", solid_jpeg(40, 20, kRed));
    folder.write("notes.txt", text_bytes("not a picture"));
    RecordingDesktop desktop;
    const auto form = window_showing(folder.path(), desktop.opener());
    QVERIFY(form);
    const std::vector<std::string> files_before = listing_order(folder.path());
    const std::vector<std::string> items_before = item_names(*form);
    const int row = row_of(*form, "harbour #1.jpg");
    const QModelIndex index = form->ListView->Items().index(row);
    QVERIFY(form->ListView->model()->flags(index).testFlag(Qt::ItemIsDragEnabled));
    // With copying as the only action, a drop target cannot ask for a move, after which the
    // original would be removed.
    QCOMPARE(form->ListView->model()->supportedDragActions(), Qt::DropActions(Qt::CopyAction));

    // Pressed on the item and moved far enough to start a drag; the
    // offscreen platform ends the drag at once.
    const QPoint centre = form->ListView->visualRect(index).center();
    QWidget* viewport = form->ListView->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, centre);
    QTest::mouseMove(viewport, centre + QPoint(30, 30));
    QTest::mouseMove(viewport, centre + QPoint(60, 60));
    // Qt deletes a finished drag later, from the event loop, so it is examined at once.
    const QDrag* drag = form->ListView->findChild<QDrag*>();
    QVERIFY(drag != nullptr);
    QCOMPARE(drag->supportedActions(), Qt::DropActions(Qt::CopyAction));
    // The list is exact: any further format added to the drag would fail here.
    QCOMPARE(drag->mimeData()->formats(), QStringList{QStringLiteral("text/uri-list")});
    QCOMPARE(drag->mimeData()->urls(),
             QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder.file("harbour #1.jpg")))});
    QCOMPARE(drag->pixmap().toImage(), shown_picture(*form, row));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centre + QPoint(60, 60));

    // Nothing was written, moved or given up.
    QCOMPARE(listing_order(folder.path()), files_before);
    QCOMPARE(item_names(*form), items_before);
    QVERIFY(desktop.opened->isEmpty());
}

// Makes the application object and runs the slots. The moc file is included below because the
// class is defined in this source file.
QTEST_MAIN(ItemFilesTest)
#include "item_files_test.moc"
