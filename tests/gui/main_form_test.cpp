// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up, shut-down, layout and About box.

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QList>
#include <QListView>
#include <QMargins>
#include <QPair>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <string>
#include "app/progress_bar.h"
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "app/event_handler.h"
#include "platform/form_metrics.h"
#include "app/main_form.h"
#include "thumbs/list_view.h"
#include "thumbs/thumb_sizes.h"
#include "log/log_form.h"
#include "log/program_log.h"
#include "tests/support/main_window.h"
#include "tests/support/modal.h"
#include "tests/support/screens.h"
#include "tests/support/try_wait.h"
#include "tree/tree_view.h"

using namespace vignettory;
using vignettory::test::created_form;
using vignettory::test::messages_of;
using vignettory::test::when_modal_shows;

namespace {

// Lists the controls by hand. The screen test compares this count with the controls it finds in
// the window, so a control added to the form has to be added here too.
QList<QWidget*> controls_of(const TMainForm& form) {
    return {form.TreeView, form.ListView, form.ProgressBar, form.thumb_size_ComboBox,
            form.Select_thumb_size_Label, form.ShowLog_Button, form.About_Button};
}

// The controls above the panes, at their places in the design.
QList<QPair<QWidget*, QRect>> designed_top_row(const TMainForm& form) {
    // The figures are left, top, width and height in design units, scaled by the form's font as
    // the window's own size is.
    const FormScale scale(form.font());
    return {{form.About_Button, scale.rect(8, 8, 129, 17)},
            {form.ShowLog_Button, scale.rect(152, 8, 139, 17)},
            {form.Select_thumb_size_Label, scale.rect(296, 8, 57, 17)},
            {form.thumb_size_ComboBox, scale.rect(360, 7, 81, 22)},
            {form.ProgressBar, scale.rect(448, 8, 270, 17)}};
}

// How the window fits the screen it is on: at the design's size, less high,
// less wide, or at its smallest on a screen too small even for that.
enum class Fit { design, lower, narrower, narrower_and_lower, smallest };

}  // namespace

// Each test creates its own main form, or none at all, and the form is destroyed with the test.
// What the form did is read mostly from its program log, where the absence of a line also counts:
// a rebuild of the view shows there as a Current_folder_path line.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void startUpWritesItsFirstAndLastLines() {
        const auto form = created_form();
        const QStringList messages = messages_of(*form);
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.first(), QStringLiteral("Program begin to start ..."));
        QCOMPARE(messages.last(), QStringLiteral("Program runing"));
        // Holds when not a single message contains these words.
        QVERIFY(!messages.filter(QStringLiteral("NO STAMP")).size());
    }

    // The start size is chosen in the combo box without setting off a rebuild. The test sees this
    // from the missing log line, and from the title, which a rebuild would have changed.
    void startUpSelects64WithoutRebuilding() {
        const auto form = created_form();
        QCOMPARE(form->thumb_size_ComboBox->currentIndex(), kStartSizePosition);
        QCOMPARE(form->thumb_size_ComboBox->currentText(), QStringLiteral("64x64"));
        QCOMPARE(form->thumb_size_ComboBox->count(), 6);
        QCOMPARE(form->windowTitle(), QStringLiteral("Vignettory"));
        QVERIFY(messages_of(*form).filter(QStringLiteral("Current_folder_path")).isEmpty());
        QCOMPARE(form->ProgressBar->value(), 0);
        QCOMPARE(form->current_folder_path(), std::string());
    }

    // Position 5 is the last of the six sizes. No folder is selected yet, so the rebuild logs an
    // empty path and leaves an empty title.
    void sizeChangeRebuildsOnceConnected() {
        const auto form = created_form();
        form->thumb_size_ComboBox->setCurrentIndex(5);
        QCOMPARE(messages_of(*form).last(), QStringLiteral("Current_folder_path: \"\""));
        QCOMPARE(form->windowTitle(), QString());
    }

    void storageRootIsTheOnlyTopNode() {
        const auto form = created_form();
        QCOMPARE(form->TreeView->topLevelItemCount(), 1);
        TTreeNode* root = form->TreeView->TopNode();
        QCOMPARE(root->text(0), QStringLiteral("Storage"));
        // The root has a caption but an empty path; code that reads paths from the nodes must
        // expect this.
        QCOMPARE(root->Data.Path, std::string());
    }

    void windowHasAFixedDialogFrame() {
        const auto form = created_form();
        const FormScale scale(form->font());
        QCOMPARE(form->size(), scale.size(729, 583));
        // Equal limits make the window's size fixed, whatever the frame offers.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        const Qt::WindowFlags flags = form->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    }

    void controlsLieInsideTheWindowWithoutOverlapping() {
        const auto form = created_form();
        const QList<QWidget*> controls = controls_of(*form);
        for (QWidget* control : controls) {
            QVERIFY2(form->rect().contains(control->geometry()), qPrintable(control->objectName()));
        }
        // Takes each pair once, as j starts after i: seven controls make 21 pairs.
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(QStringLiteral("controls %1 and %2 overlap").arg(i).arg(j)));
            }
        }
    }

    void windowFitsItsScreen_data();
    void windowFitsItsScreen();

    // Measured with the form's own font, so a larger font that the layout does not follow fails
    // here. For the buttons only the text is measured, without the space their borders take.
    void controlsTallEnoughForTheirText() {
        const auto form = created_form();
        const int text_height = QFontMetrics(form->font()).height();
        for (QWidget* control : {static_cast<QWidget*>(form->About_Button),
                                 static_cast<QWidget*>(form->ShowLog_Button),
                                 static_cast<QWidget*>(form->Select_thumb_size_Label)}) {
            QVERIFY(control->height() >= text_height);
        }
        QVERIFY(form->About_Button->width() >=
                QFontMetrics(form->font()).horizontalAdvance(form->About_Button->text()));
        QVERIFY(form->ShowLog_Button->width() >=
                QFontMetrics(form->font()).horizontalAdvance(form->ShowLog_Button->text()));
    }

    // The tree and the icon list get a current item as soon as they hold
    // one; neither may take it for a selection, so the view stays empty
    // until the user selects a folder or changes the size.
    void shownAndActivatedWindowSelectsAndShowsNothing() {
        const auto form = created_form();
        // Taken before the window is shown, so that a line written by showing or activating it
        // makes the later comparison fail.
        const QStringList lines_before = messages_of(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->TreeView));
        // Lets work queued by showing and focusing run before the test checks that nothing
        // happened.
        QCoreApplication::processEvents();
        // Current and selected are separate states in Qt's views: focus gives the tree a current
        // item, while the selection must stay empty.
        QVERIFY(form->TreeView->currentItem() != nullptr);
        QVERIFY(form->TreeView->selectedItems().isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Vignettory"));
        QCOMPARE(messages_of(*form), lines_before);
        QVERIFY(messages_of(*form).filter(QStringLiteral("Current_folder_path")).isEmpty());
        QCOMPARE(form->ListView->Items().count(), 0);
        QCOMPARE(form->ListView->model()->rowCount(), 0);
        // No worker is created until there is a folder to list or a size change.
        QVERIFY(form->thumb_thread() == nullptr);
    }

    // Tab is pressed five times from the tree, which is expected last in the list, so the test
    // also shows that the order closes into a circle.
    void tabMovesThroughTheControlsInOrder() {
        const auto form = created_form();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->TreeView));
        const QList<QWidget*> expected = {form->ListView, form->thumb_size_ComboBox,
                                          form->ShowLog_Button, form->About_Button, form->TreeView};
        for (QWidget* next : expected) {
            // The key goes to whichever control has the focus now, so one wrong step stops the
            // test at that control.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // These two show information only, and Tab passes over them because they refuse the focus.
        QCOMPARE(form->ProgressBar->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form->Select_thumb_size_Label->focusPolicy(), Qt::NoFocus);
    }

    void aboutBoxClosesWithEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    // The box is modal, so the handler that inspects and closes it is set up before the click.
    // Caption and text are copied out for checking after the box has closed.
    void aboutBoxClosesWithEnterAndEscape() {
        QFETCH(int, key);
        const auto form = created_form();
        const qsizetype lines_before = form->program_log()->Entries().size();
        QString caption;
        QString text;
        when_modal_shows([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box != nullptr);
            caption = box->windowTitle();
            text = box->text();
            QCOMPARE(box->icon(), QMessageBox::NoIcon);
            // A message box with a single button takes Escape as that button, so both keys can
            // close it.
            QCOMPARE(box->buttons().size(), 1);
            QTest::keyClick(box, Qt::Key(key));
        });
        form->About_ButtonClick();
        // The box is headed by the program's name, which for this test is the test's own, and not
        // by the main window's title.
        QCOMPARE(caption, QStringLiteral("main_form_test"));
        QCOMPARE(caption, application_title());
        // One line break, so the text is two lines.
        QCOMPARE(text.count(u'\n'), 1);
        // Showing the box must leave no trace in the log.
        QCOMPARE(form->program_log()->Entries().size(), lines_before);
    }

    // No main form is needed: run_event_handler() catches what the handler throws and shows its
    // text in a modal box. An exception that left a handler would otherwise pass into Qt's event
    // loop, which does not support that.
    void failureInAnEventHandlerShowsItsMessage() {
        QString caption;
        QString text;
        when_modal_shows([&](QWidget* modal) {
            caption = modal->windowTitle();
            text = qobject_cast<QMessageBox*>(modal)->text();
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        run_event_handler([] { throw std::runtime_error("Disk on fire"); });
        QCOMPARE(text, QStringLiteral("Disk on fire"));
        QCOMPARE(caption, application_title());
    }

    void destroyWritesTheLastLineAndReleasesTheLog() {
        auto form = created_form();
        // Both spies must exist before the form goes. They outlive the log they watch, and so can
        // be read after it.
        QSignalSpy added(form->program_log(), &ProgramLog::entry_added);
        QSignalSpy released(form->program_log(), &QObject::destroyed);
        form.reset();
        QCOMPARE(added.size(), 1);
        // A signal's first argument is the new entry, stamp included, which is why only its end is
        // compared.
        QVERIFY(added.first().first().toString().endsWith(QStringLiteral(" Program begin to destroy ...")));
        QCOMPARE(released.size(), 1);
        // The global pointer is cleared on destruction, so later code can tell that there is no
        // form.
        QCOMPARE(MainForm, nullptr);
    }

    // The form learns of a new locale by the event, not by the variable alone. The event is sent,
    // not posted, so it has been handled before the next line is logged.
    void linesFollowALocaleChange() {
        const auto form = created_form();
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(form.get(), &change);
        form->AddLogLine(QStringLiteral("after"));
        qputenv("LC_ALL", saved);
        const QString last = form->program_log()->Entries().last();
        // German order, day, month and year with points, as in 31.12.2024 23:59:59. The time is
        // optional in the pattern, so a stamp with only a date passes as well.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)? after$"))
                     .match(last).hasMatch(), qPrintable(last));
    }

    // One call makes one entry whatever the message holds: two calls raise the count by exactly
    // two, although the second message spans two lines.
    void logLinesKeepEmptyAndMultiLineMessagesWhole() {
        const auto form = created_form();
        const qsizetype before = form->program_log()->Entries().size();
        form->AddLogLine(QString());
        form->AddLogLine(QStringLiteral("first\nsecond"));
        const QStringList messages = messages_of(*form);
        QCOMPARE(messages.size(), before + 2);
        QCOMPARE(messages[before], QString());
        // The entry of an empty message is its stamp and the space after it, so the line is still
        // there with its time.
        QVERIFY(form->program_log()->Entries()[before].endsWith(u' '));
        QCOMPARE(messages[before + 1], QStringLiteral("first\nsecond"));
    }
};

// Gives the screens to pass through, the last one's size in scaled pixels, and which sides of the
// window must give way there. The design is 729 by 583 units.
void MainFormTest::windowFitsItsScreen_data() {
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<Fit>("fit");
    QTest::newRow("room for the design")
        << QStringList{"roomy"} << QSize(1920, 1080) << Fit::design;
    QTest::newRow("1920x1080 at 2") << QStringList{"laptop"} << QSize(960, 540) << Fit::lower;
    // 1366 divided by 1.5 is 910.67, which counts as 911; 768 divided by 1.5 is exactly 512.
    QTest::newRow("1366x768 at 1.5")
        << QStringList{"small laptop"} << QSize(911, 512) << Fit::lower;
    QTest::newRow("1080x1920 at 2") << QStringList{"portrait"} << QSize(540, 960) << Fit::narrower;
    QTest::newRow("1024x600 at 2") << QStringList{"netbook"} << QSize(512, 300)
                                   << Fit::narrower_and_lower;
    // Too small even for the smallest window, so here the window is not expected to fit.
    QTest::newRow("800x480 at 2") << QStringList{"tiny"} << QSize(400, 240) << Fit::smallest;
    // This row and the next start on one screen and end on another: the window must take back the
    // height or width it gave up when the new screen has room for it.
    QTest::newRow("1920x1080 at 2, then room for the design")
        << QStringList{"laptop", "roomy"} << QSize(1920, 1080) << Fit::design;
    QTest::newRow("1080x1920 at 2, then 1920x1080 at 2")
        << QStringList{"portrait", "laptop"} << QSize(960, 540) << Fit::lower;
}

// Run by ctest on the screens of tests/data/fitting_screens.json, of the
// scales that QT_SCREEN_SCALE_FACTORS gives them there, and on those of
// scale_2_screens.json under QT_SCALE_FACTOR=2, where the window starts on
// the screen of 1920x1080 at 2. The window is shown, centred, on the first
// screen and moved through the row's screens.
void MainFormTest::windowFitsItsScreen() {
    QFETCH(QStringList, screens);
    QFETCH(QSize, available);
    QFETCH(Fit, fit);
    // Without the prepared screens, as in an ordinary run, the row is skipped.
    if (!test::screens_present(screens)) QSKIP("needs the screens of tests/data/");
    const auto form = created_form();
    QVERIFY(test::shown_and_moved_through(*form, screens));
    const QRect area = test::screen_named(screens.last())->availableGeometry();
    QCOMPARE(area.size(), available);

    // Moved to a screen of another scale, Qt resizes the window to keep its
    // size in device pixels, and the window takes its own size again.
    TRY_COMPARE(form->size(), form->minimumSize());
    const QSize design = FormScale(form->font()).size(729, 583);
    // The form's size leaves out its frame, so the frame's margins come off the available area
    // first.
    const QSize room = available.shrunkBy(test::frame_of(*form));
    const bool narrower = fit == Fit::narrower || fit == Fit::narrower_and_lower;
    const bool lower = fit == Fit::lower || fit == Fit::narrower_and_lower;
    // At its smallest the window is still wider than the room, yet less high than designed. It
    // cannot lie wholly on the screen, so that is not asked of it.
    if (fit == Fit::smallest) {
        QVERIFY(form->width() > room.width());
        QVERIFY(form->height() < design.height());
    } else {
        QCOMPARE(form->width(), narrower ? room.width() : design.width());
        QCOMPARE(form->height(), lower ? room.height() : design.height());
        QVERIFY(area.contains(form->frameGeometry()));
    }
    QCOMPARE(form->maximumSize(), form->size());

    const QList<QWidget*> controls = test::controls_in(*form);
    // Catches a control that the form has and controls_of() does not list, or the other way round.
    QCOMPARE(controls.size(), controls_of(*form).size());
    for (qsizetype i = 0; i < controls.size(); ++i) {
        const QWidget* control = controls[i];
        const char* name = control->metaObject()->className();
        QVERIFY2(form->rect().contains(control->geometry()), name);
        // Uses the place on the screen, as being inside the window proves nothing when the window
        // itself hangs over the screen's edge.
        if (fit != Fit::smallest) QVERIFY2(area.contains(test::global_rect_of(*control)), name);
        for (qsizetype j = i + 1; j < controls.size(); ++j) {
            QVERIFY2(!control->geometry().intersects(controls[j]->geometry()), name);
        }
    }

    // The top row as designed; only a window too narrow for the progress
    // bar cuts it short, as far from the right edge as the design has it.
    for (const auto& [control, designed] : designed_top_row(*form)) {
        // Everything but the progress bar keeps its designed place on any screen, and so does the
        // bar unless the window had to give up width.
        if (control != form->ProgressBar || !(narrower || fit == Fit::smallest)) {
            QCOMPARE(control->geometry(), designed);
            continue;
        }
        QCOMPARE(control->geometry().topLeft(), designed.topLeft());
        QCOMPARE(control->height(), designed.height());
        // Measured from the right edge. Unscaled, the bar ends at 448 + 270 - 1 = 717, which is 12
        // from 729; in a window 530 wide it must end at 518. QRect's right() is the last pixel
        // inside, hence the 1.
        QCOMPARE(form->width() - control->geometry().right(), design.width() - designed.right());
    }

    // The panes give up the difference: their margins and the gap between
    // them stay as designed, and they stay usable.
    const FormScale scale(form->font());
    const QRect tree = form->TreeView->geometry();
    const QRect list = form->ListView->geometry();
    const QList<QWidget*> panes = {form->TreeView, form->ListView};
    // Below its minimum size hint a pane would have no useful room for its contents.
    for (const QWidget* pane : panes) {
        QVERIFY(pane->width() >= pane->minimumSizeHint().width());
        QVERIFY(pane->height() >= pane->minimumSizeHint().height());
    }
    // At the design's size the panes can be compared with their exact rectangles, and nothing
    // remains to check.
    if (fit == Fit::design) {
        QCOMPARE(tree, scale.rect(8, 32, 281, 545));
        QCOMPARE(list, scale.rect(296, 32, 425, 545));
        return;
    }
    const QRect designed_tree = scale.rect(8, 32, 281, 545);
    const QRect designed_list = scale.rect(296, 32, 425, 545);
    QCOMPARE(tree.topLeft(), designed_tree.topLeft());
    QCOMPARE(list.top(), designed_list.top());
    // Unscaled, the tree ends at 8 + 281 - 1 = 288 and the list starts at 296, a difference of 8
    // that must hold however the width is shared out.
    QCOMPARE(list.left() - tree.right(), designed_list.left() - designed_tree.right());
    // The margins below and to the right are measured from the window's edges, so they can be
    // compared although the panes themselves are smaller than designed.
    QCOMPARE(form->height() - tree.bottom(), design.height() - designed_tree.bottom());
    QCOMPARE(form->height() - list.bottom(), design.height() - designed_list.bottom());
    QCOMPARE(form->width() - list.right(), design.width() - designed_list.right());
}

// Several tests need widgets and the focus, so they run under the QApplication that this macro
// creates.
QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
