// SPDX-License-Identifier: GPL-3.0-or-later
// A rebuild of the folder already shown (another size, another screen
// scale) keeps the user's place: the item that was current is current again,
// and in view, as soon as the worker has added it again. Another folder
// starts at the top.

#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QModelIndex>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QScrollBar>
#include <QString>
#include <QTest>
#include <QWindow>
#include <cstdio>
#include <memory>
#include <string>

#include "tests/support/screens.h"
#include "tests/support/thumb_test_window.h"
#include "tests/support/try_wait.h"
#include "thumbs/thumb_sizes.h"

using namespace vignettory;
using namespace vignettory::test;

namespace {

// A phone's folder: IMG_0001.JPG to IMG_0100.JPG, far more than one screenful.
struct PhoneFolder {
    ScratchFolder folder;
    PhoneFolder() {
        for (int i = 1; i <= 100; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
            folder.write(name, solid_jpeg(4, 4, kGreen));
        }
    }
    const std::string& path() const { return folder.path(); }
};

std::unique_ptr<TMainForm> shown_form() {
    auto form = created_form();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) return nullptr;
    return form;
}

// The item in the middle of the list, made current as a user would: scrolled
// to and clicked, or moved to without selecting it.
std::string choose_middle_item(TMainForm& form, bool selected) {
    TListView& view = *form.ListView;
    view.Items().announce_pending();
    const QModelIndex middle = view.Items().index(view.Items().count() / 2);
    view.scrollTo(middle);
    if (selected) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(middle).center());
    } else {
        view.selectionModel()->setCurrentIndex(middle, QItemSelectionModel::NoUpdate);
    }
    return view.Items().file_name(middle.row());
}

std::string current_name(const TMainForm& form) {
    const QModelIndex current = form.ListView->currentIndex();
    return current.isValid() ? form.ListView->Items().file_name(current.row()) : std::string();
}

bool current_in_view(const TMainForm& form) {
    const QModelIndex current = form.ListView->currentIndex();
    return current.isValid() && form.ListView->viewport()->rect().contains(form.ListView->visualRect(current));
}

bool current_selected(const TMainForm& form) {
    return form.ListView->selectionModel()->isSelected(form.ListView->currentIndex());
}

}  // namespace

class KeptPlaceTest : public QObject {
    Q_OBJECT

private slots:
    void sizeChangeKeepsTheCurrentItem_data();
    void sizeChangeKeepsTheCurrentItem();
    void anotherFolderStartsAtTheTop();
    void screenScaleChangeKeepsTheCurrentItem();
};

void KeptPlaceTest::sizeChangeKeepsTheCurrentItem_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QList<int>>("sizes");
    QTest::newRow("to 100, selected") << true << QList<int>{3};
    QTest::newRow("to 24, current only") << false << QList<int>{0};
    QTest::newRow("to 200, selected") << true << QList<int>{5};
    // The second change comes before the first rebuild has added it again.
    QTest::newRow("to 150 and 32 at once") << true << QList<int>{4, 1};
}

void KeptPlaceTest::sizeChangeKeepsTheCurrentItem() {
    QFETCH(bool, selected);
    QFETCH(QList<int>, sizes);
    const PhoneFolder folder;
    const auto form = shown_form();
    QVERIFY(form);
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    const std::string chosen = choose_middle_item(*form, selected);
    QCOMPARE(current_name(*form), chosen);
    QVERIFY(form->ListView->verticalScrollBar()->value() > 0);

    // Current again once the worker has listed the folder, before the
    // thumbnails are made.
    std::string current_when_listed;
    connect(&form->ListView->Items(), &ThumbnailListModel::listing_finished, this,
            [&] { current_when_listed = current_name(*form); });
    for (const int size : sizes) form->thumb_size_ComboBox->setCurrentIndex(size);
    TRY_VERIFY(form->thumb_thread()->Finished());
    QCOMPARE(form->thumb_image_list()->edge(), Thumb_sizes[static_cast<std::size_t>(sizes.last())]);
    QCOMPARE(current_when_listed, chosen);
    QCOMPARE(current_name(*form), chosen);
    QCOMPARE(current_selected(*form), selected);
    TRY_VERIFY(current_in_view(*form));
    QCOMPARE(form->ListView->selectionModel()->selectedIndexes().size(), selected ? 1 : 0);
}

void KeptPlaceTest::anotherFolderStartsAtTheTop() {
    // The same names in both, so only the folder tells them apart.
    const PhoneFolder first;
    const PhoneFolder second;
    const auto form = shown_form();
    QVERIFY(form);
    select_folder(*form, first.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    choose_middle_item(*form, true);

    select_folder(*form, second.path());
    TRY_VERIFY(form->thumb_thread()->Finished());
    QCOMPARE(form->current_folder_path(), second.path());
    form->ListView->Items().announce_pending();
    TRY_COMPARE(form->ListView->currentIndex().row(), 0);
    QVERIFY(!form->ListView->selectionModel()->hasSelection());
    QCOMPARE(form->ListView->verticalScrollBar()->value(), 0);
}

// Run by ctest on three offscreen screens of scales 1, 2 and 1, as the
// thumbnail view's own test of the screen's scale is.
void KeptPlaceTest::screenScaleChangeKeepsTheCurrentItem() {
    QScreen* target = screen_named(QStringLiteral("two"));
    if (target == nullptr) QSKIP("needs the screens of scales 1, 2 and 1");
    const PhoneFolder folder;
    const auto form = shown_form();
    QVERIFY(form);
    select_folder(*form, folder.path());
    QCOMPARE(finish_worker(*form), kWorkerDone);
    const std::string chosen = choose_middle_item(*form, true);

    form->windowHandle()->setScreen(target);
    form->move(target->geometry().topLeft() + QPoint(20, 20));
    TRY_VERIFY(form->windowHandle()->screen() == target);
    // Rebuilt for the new ratio once Qt has finished moving the window.
    TRY_COMPARE(form->thumb_image_list()->device_pixel_ratio(), 2.0);
    TRY_VERIFY(form->thumb_thread()->Finished());
    QCOMPARE(current_name(*form), chosen);
    QVERIFY(current_selected(*form));
    TRY_VERIFY(current_in_view(*form));
}

QTEST_MAIN(KeptPlaceTest)
#include "kept_place_test.moc"
