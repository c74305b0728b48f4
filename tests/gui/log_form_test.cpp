// SPDX-License-Identifier: GPL-3.0-or-later
// The log window: what it shows of the program log, and when it leaves its
// text box alone.

#include <QObject>
#include <QPlainTextEdit>
#include <QPoint>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QScrollBar>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <functional>
#include <memory>

#include "platform/form_metrics.h"
#include "app/main_form.h"
#include "log/log_form.h"
#include "log/program_log.h"
#include "tests/support/main_window.h"
#include "tests/support/modal.h"
#include "tests/support/screens.h"
#include "tests/support/try_wait.h"

using namespace vignettory;
using vignettory::test::when_modal_shows;

// Runs each test on a fresh main form and log window. The tests add lines through the form, open
// the window with show_log(), which goes through the button's handler, and read the text box after
// it has closed, since the window is only hidden and keeps its text.
class LogFormTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form_;
    // The window that the global LogForm stands for in these tests. It is built on form_ and must
    // go before it.
    std::unique_ptr<TLogForm> log_form_;

    // Opens the log window, runs `while_open` inside it, and closes it with
    // its close box.
    void show_log(const std::function<void()>& while_open = {}) {
        // Set up before the click, because the handler does not return while the window is open.
        // The closure runs inside that call and its closing of the window lets the call end.
        when_modal_shows([while_open](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(LogForm));
            if (while_open) while_open();
            modal->close();
        });
        form_->ShowLog_ButtonClick();
        QVERIFY(!LogForm->isVisible());
    }

    QString memo_text() const { return LogForm->LogMemo->toPlainText(); }

private slots:
    void windowFitsItsScreen_data();
    void windowFitsItsScreen();

    // Qt Test calls this before each test and each data row, so no row sees the text or position
    // that another left behind.
    void init() {
        form_ = test::created_form();
        log_form_ = std::make_unique<TLogForm>(form_.get());
    }

    // The log window was built on the main form, so it is destroyed first, while the form still
    // exists.
    void cleanup() {
        log_form_.reset();
        form_.reset();
    }

    void showsEveryEntryOnItsOwnLineAndAnEmptyLastLine() {
        form_->AddLogLine(QStringLiteral("one\ntwo"));
        show_log();
        const QStringList entries = form_->program_log()->Entries();
        // Entries are joined by line feeds and followed by one more: entries a and b would show as
        // a, b and an empty line.
        QCOMPARE(memo_text(), entries.join(u'\n') + u'\n');
        // The space before the message parts it from the stamp that starts the entry.
        QVERIFY(memo_text().endsWith(QStringLiteral(" one\ntwo\n")));
        // The entry with a line break shows as two lines; one more for the
        // empty last line.
        QCOMPARE(LogForm->LogMemo->document()->blockCount(), entries.size() + 2);
        QCOMPARE(LogForm->LogMemo->textCursor().position(), 0);
        QCOMPARE(LogForm->LogMemo->verticalScrollBar()->value(), 0);
    }

    // The text box is filled when the window opens and does not follow the log while open. The
    // line goes into the log at once and shows only after the second opening.
    void linesWrittenWhileOpenShowAtTheNextOpening() {
        show_log([this] { form_->AddLogLine(QStringLiteral("while open")); });
        QVERIFY(!memo_text().contains(QStringLiteral("while open")));
        show_log();
        QVERIFY(memo_text().endsWith(QStringLiteral(" while open\n")));
    }

    // An empty odd_message means that no special line is added. The last two rows edit the text
    // box and undo the edit before it closes.
    void unchangedLogLeavesTheTextBoxAlone_data() {
        QTest::addColumn<QString>("odd_message");
        QTest::addColumn<bool>("type_and_erase");
        QTest::newRow("plain text") << QString() << false;
        // Characters that the text box stores in another form than given.
        QTest::newRow("no-break space") << QStringLiteral("a\u00A0b") << false;
        // toPlainText() returns a line feed for this character, so comparing its result directly
        // with the log's text would find a change where there is none.
        QTest::newRow("line separator") << QStringLiteral("a\u2028b") << false;
        QTest::newRow("paragraph separator") << QStringLiteral("a\u2029b") << false;
        QTest::newRow("lone carriage return") << QStringLiteral("a\rb") << false;
        QTest::newRow("noncharacters") << QStringLiteral("a\uFDD0\uFDD1b") << false;
        // The box then holds the joined text again, though edited meanwhile.
        QTest::newRow("a character typed and erased") << QString() << true;
        QTest::newRow("a character typed and erased, odd text") << QStringLiteral("a\u2028b") << true;
    }

    // Opens the window twice with no new entry in between. The second opening must neither set the
    // text again nor move the scroll bar.
    void unchangedLogLeavesTheTextBoxAlone() {
        QFETCH(QString, odd_message);
        QFETCH(bool, type_and_erase);
        if (!odd_message.isEmpty()) form_->AddLogLine(odd_message);
        // Enough lines to overfill the text box, so that there is something to scroll.
        for (int i = 0; i < 200; ++i) form_->AddLogLine(QStringLiteral("line %1").arg(i));
        show_log([type_and_erase] {
            if (type_and_erase) {
                QTest::keyClick(LogForm->LogMemo, Qt::Key_X);
                // The cursor is still at the start after the first filling, so the letter lands in
                // front of all the text and Backspace removes just that letter.
                QVERIFY(LogForm->LogMemo->toPlainText().startsWith(u'x'));
                QTest::keyClick(LogForm->LogMemo, Qt::Key_Backspace);
            }
            QScrollBar* bar = LogForm->LogMemo->verticalScrollBar();
            // Halfway is neither the top nor the bottom, so a jump to either end would be noticed.
            bar->setValue(bar->maximum() / 2);
        });
        const int scrolled_to = LogForm->LogMemo->verticalScrollBar()->value();
        // Without this, a box with nothing to scroll would stay at 0 and pass the last comparison
        // for no reason.
        QVERIFY(scrolled_to > 0);
        // Created after the first opening, so that neither the first filling nor the typed letter
        // is counted.
        QSignalSpy replaced(LogForm->LogMemo, &QPlainTextEdit::textChanged);
        show_log();
        QCOMPARE(replaced.size(), 0);
        QCOMPARE(LogForm->LogMemo->verticalScrollBar()->value(), scrolled_to);
    }

    // The counterpart of the test above: here the box no longer holds the log's text, so the next
    // opening must replace it. Until then the typed text stays, and it never enters the log.
    void typedTextIsDiscardedAtTheNextOpening() {
        show_log([] { LogForm->LogMemo->appendPlainText(QStringLiteral("typed")); });
        QVERIFY(memo_text().contains(QStringLiteral("typed")));
        show_log();
        QVERIFY(!memo_text().contains(QStringLiteral("typed")));
        QCOMPARE(memo_text(), form_->program_log()->Entries().join(u'\n') + u'\n');
        QVERIFY(!form_->program_log()->Entries().join(u'\n').contains(QStringLiteral("typed")));
    }

    void textBoxIsAnEditableUnwrappedFixedWindow() {
        // FormScale turns the design's units into pixels for the window's font, so the expected
        // size follows the font in use.
        const FormScale scale(LogForm->font());
        QCOMPARE(LogForm->size(), scale.size(537, 343));
        // Equal limits are what keep the user from resizing the window.
        QCOMPARE(LogForm->minimumSize(), LogForm->maximumSize());
        QCOMPARE(LogForm->LogMemo->geometry(), LogForm->rect());
        QCOMPARE(LogForm->LogMemo->lineWrapMode(), QPlainTextEdit::NoWrap);
        QCOMPARE(LogForm->LogMemo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(LogForm->LogMemo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!LogForm->LogMemo->isReadOnly());
        QCOMPARE(LogForm->windowTitle(), QStringLiteral("Program log"));
        QVERIFY(!(LogForm->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(LogForm->windowFlags() & Qt::WindowMinimizeButtonHint));
    }

    // The position is read while the window is open. Centring must happen at the first opening
    // only, or the move to (17, 23) would be lost at the third.
    void centredTheFirstTimeThenWhereTheUserLeftIt() {
        QPoint first_position;
        show_log([&] { first_position = LogForm->pos(); });
        const QRect screen = LogForm->screen()->geometry();
        // The frame counts as part of the window: on a screen 800 wide, a frame 540 wide would
        // start at 130.
        QCOMPARE(first_position.x(), (screen.width() - LogForm->frameGeometry().width()) / 2);
        QCOMPARE(first_position.y(), (screen.height() - LogForm->frameGeometry().height()) / 2);

        show_log([] { LogForm->move(17, 23); });
        QPoint reopened_at;
        show_log([&] { reopened_at = LogForm->pos(); });
        QCOMPARE(reopened_at, QPoint(17, 23));
    }
};

// Gives the screens to pass through, the last one's available size in scaled pixels, and whether
// the window must give up width or height there. At scale 2, 1920x1080 leaves 960x540.
void LogFormTest::windowFitsItsScreen_data() {
    QTest::addColumn<QStringList>("screens");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<bool>("narrower");
    QTest::addColumn<bool>("lower");
    QTest::newRow("room for the design")
        << QStringList{"roomy"} << QSize(1920, 1080) << false << false;
    QTest::newRow("1920x1080 at 2") << QStringList{"laptop"} << QSize(960, 540) << false << false;
    QTest::newRow("1024x600 at 2") << QStringList{"netbook"} << QSize(512, 300) << true << true;
    QTest::newRow("800x480 at 2") << QStringList{"tiny"} << QSize(400, 240) << true << true;
    // Shrunk on the first screen, the window must grow back to the design on the second.
    QTest::newRow("800x480 at 2, then room for the design")
        << QStringList{"tiny", "roomy"} << QSize(1920, 1080) << false << false;
}

// Run by ctest on the screens of tests/data/ (see main_form_test.cpp): the
// log window, shown centred on the first screen and moved through the row's.
void LogFormTest::windowFitsItsScreen() {
    QFETCH(QStringList, screens);
    QFETCH(QSize, available);
    QFETCH(bool, narrower);
    QFETCH(bool, lower);
    // An ordinary run has other screens, so the row is skipped rather than failed.
    if (!test::screens_present(screens)) QSKIP("needs the screens of tests/data/");
    QVERIFY(test::shown_and_moved_through(*LogForm, screens));
    const QRect area = test::screen_named(screens.last())->availableGeometry();
    QCOMPARE(area.size(), available);

    // Qt resizes a window it moves to a screen of another scale (see
    // main_form_test.cpp).
    TRY_COMPARE(LogForm->size(), LogForm->minimumSize());
    const QSize design = FormScale(LogForm->font()).size(537, 343);
    // The window's own size leaves out its frame, so the frame's margins are taken off the
    // available area before the two are compared.
    const QSize room = available.shrunkBy(test::frame_of(*LogForm));
    QCOMPARE(LogForm->width(), narrower ? room.width() : design.width());
    QCOMPARE(LogForm->height(), lower ? room.height() : design.height());
    // The limits must move with the size, or the window could be resized after it was fitted.
    QCOMPARE(LogForm->maximumSize(), LogForm->size());
    QVERIFY(area.contains(LogForm->frameGeometry()));
    // The text box fills the window, and so lies on the screen.
    QCOMPARE(LogForm->LogMemo->geometry(), LogForm->rect());
    QCOMPARE(test::controls_in(*LogForm), QList<QWidget*>{LogForm->LogMemo});
    LogForm->hide();
}

QTEST_MAIN(LogFormTest)
#include "log_form_test.moc"
