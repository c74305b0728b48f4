// SPDX-License-Identifier: GPL-3.0-or-later
// The progress bar draws a range of 0 to 0 (a folder with one file or none)
// as an empty bar, never as Qt's moving busy indicator.

#include <QImage>
#include <QObject>
#include <QProgressBar>
#include <QtTest>

#include "app/progress_bar.h"
#include "tests/support/try_wait.h"

using vignettory::TProgressBar;

class ProgressBarTest : public QObject {
    Q_OBJECT

    static void set_up(QProgressBar& bar, int maximum) {
        bar.setTextVisible(false);
        bar.resize(200, 17);
        bar.setRange(0, maximum);
        bar.setValue(0);
        bar.show();
    }

private slots:
    void emptyRangeLooksLikeAnEmptyBar() {
        TProgressBar empty_range;
        set_up(empty_range, 0);
        TProgressBar at_start;
        set_up(at_start, 1);
        // What the style makes of the same range: a busy indicator, which
        // moves as its animation runs.
        QProgressBar busy;
        set_up(busy, 0);

        QCOMPARE(empty_range.maximum(), 0);
        QCOMPARE(empty_range.grab().toImage(), at_start.grab().toImage());
        // And again once a busy indicator has moved on.
        const QImage busy_at_first = busy.grab().toImage();
        QVERIFY(busy_at_first != at_start.grab().toImage());
        TRY_VERIFY(busy.grab().toImage() != busy_at_first);
        QCOMPARE(empty_range.grab().toImage(), at_start.grab().toImage());
    }
};

QTEST_MAIN(ProgressBarTest)
#include "progress_bar_test.moc"
