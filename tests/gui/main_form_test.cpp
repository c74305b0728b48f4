// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's start-up, shut-down, layout and About box.

#include <QApplication>
#include <QByteArray>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QListView>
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
#include "tests/support/try_wait.h"
#include "tree/tree_view.h"

using namespace vignettory;
using vignettory::test::created_form;
using vignettory::test::messages_of;
using vignettory::test::when_modal_shows;

namespace {

QList<QWidget*> controls_of(const TMainForm& form) {
    return {form.TreeView, form.ListView, form.ProgressBar, form.thumb_size_ComboBox,
            form.Select_thumb_size_Label, form.ShowLog_Button, form.About_Button};
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void startUpWritesItsFirstAndLastLines() {
        const auto form = created_form();
        const QStringList messages = messages_of(*form);
        QVERIFY(messages.size() >= 2);
        QCOMPARE(messages.first(), QStringLiteral("Program begin to start ..."));
        QCOMPARE(messages.last(), QStringLiteral("Program runing"));
        QVERIFY(!messages.filter(QStringLiteral("NO STAMP")).size());
    }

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
        QCOMPARE(root->Data.Path, std::string());
    }

    void windowHasAFixedDialogFrame() {
        const auto form = created_form();
        const FormScale scale(form->font());
        QCOMPARE(form->size(), scale.size(729, 583));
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
        for (qsizetype i = 0; i < controls.size(); ++i) {
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                         qPrintable(QStringLiteral("controls %1 and %2 overlap").arg(i).arg(j)));
            }
        }
    }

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
        const QStringList lines_before = messages_of(*form);
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->TreeView));
        QCoreApplication::processEvents();
        QVERIFY(form->TreeView->currentItem() != nullptr);
        QVERIFY(form->TreeView->selectedItems().isEmpty());
        QCOMPARE(form->windowTitle(), QStringLiteral("Vignettory"));
        QCOMPARE(messages_of(*form), lines_before);
        QVERIFY(messages_of(*form).filter(QStringLiteral("Current_folder_path")).isEmpty());
        QCOMPARE(form->ListView->Items().count(), 0);
        QCOMPARE(form->ListView->model()->rowCount(), 0);
        QVERIFY(form->thumb_thread() == nullptr);
    }

    void tabMovesThroughTheControlsInOrder() {
        const auto form = created_form();
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        TRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form->TreeView));
        const QList<QWidget*> expected = {form->ListView, form->thumb_size_ComboBox,
                                          form->ShowLog_Button, form->About_Button, form->TreeView};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QCOMPARE(form->ProgressBar->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form->Select_thumb_size_Label->focusPolicy(), Qt::NoFocus);
    }

    void aboutBoxClosesWithEnterAndEscape_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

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
            QCOMPARE(box->buttons().size(), 1);
            QTest::keyClick(box, Qt::Key(key));
        });
        form->About_ButtonClick();
        QCOMPARE(caption, QStringLiteral("main_form_test"));
        QCOMPARE(caption, application_title());
        QCOMPARE(text.count(u'\n'), 1);
        QCOMPARE(form->program_log()->Entries().size(), lines_before);
    }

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
        QSignalSpy added(form->program_log(), &ProgramLog::entry_added);
        QSignalSpy released(form->program_log(), &QObject::destroyed);
        form.reset();
        QCOMPARE(added.size(), 1);
        QVERIFY(added.first().first().toString().endsWith(QStringLiteral(" Program begin to destroy ...")));
        QCOMPARE(released.size(), 1);
        QCOMPARE(MainForm, nullptr);
    }

    void linesFollowALocaleChange() {
        const auto form = created_form();
        const QByteArray saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        QEvent change(QEvent::LocaleChange);
        QApplication::sendEvent(form.get(), &change);
        form->AddLogLine(QStringLiteral("after"));
        qputenv("LC_ALL", saved);
        const QString last = form->program_log()->Entries().last();
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}( \\d\\d:\\d\\d:\\d\\d)? after$"))
                     .match(last).hasMatch(), qPrintable(last));
    }

    void logLinesKeepEmptyAndMultiLineMessagesWhole() {
        const auto form = created_form();
        const qsizetype before = form->program_log()->Entries().size();
        form->AddLogLine(QString());
        form->AddLogLine(QStringLiteral("first\nsecond"));
        const QStringList messages = messages_of(*form);
        QCOMPARE(messages.size(), before + 2);
        QCOMPARE(messages[before], QString());
        QVERIFY(form->program_log()->Entries()[before].endsWith(u' '));
        QCOMPARE(messages[before + 1], QStringLiteral("first\nsecond"));
    }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
