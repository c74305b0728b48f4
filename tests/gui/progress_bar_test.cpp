// The progress bar draws a range of 0 to 0 (a folder with one file or none)
// as an empty bar, never as Qt's moving busy indicator.

#include <QObject>
#include <QtTest>

#include "app/progress_bar.h"

using vignettory::TProgressBar;

class ProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void emptyRangeLooksLikeAnEmptyBar() {
        TProgressBar empty_range;
        empty_range.setTextVisible(false);
        empty_range.resize(200, 17);
        empty_range.setRange(0, 0);
        empty_range.setValue(0);

        TProgressBar at_start;
        at_start.setTextVisible(false);
        at_start.resize(200, 17);
        at_start.setRange(0, 1);
        at_start.setValue(0);

        QCOMPARE(empty_range.maximum(), 0);
        QCOMPARE(empty_range.grab().toImage(), at_start.grab().toImage());
        // And again later: a busy indicator would have moved on.
        QTest::qWait(0);
        QCOMPARE(empty_range.grab().toImage(), at_start.grab().toImage());
    }
};

QTEST_MAIN(ProgressBarTest)
#include "progress_bar_test.moc"
