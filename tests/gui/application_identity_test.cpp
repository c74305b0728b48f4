// SPDX-License-Identifier: GPL-3.0-or-later
// The program's id and icon as the desktop sees them: the id must name the
// desktop entry that is installed, and the icon must be built into the
// program at every size the hicolor theme gets.

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtTest>

#include "app/application_identity.h"

using namespace vignettory;

class ApplicationIdentityTest : public QObject {
    Q_OBJECT

private slots:
    void init() { set_application_identity(); }

    void desktop_file_name_is_the_application_id_of_the_desktop_entry() {
        const QString id = QString::fromLatin1(kApplicationId);
        QCOMPARE(QGuiApplication::desktopFileName(), id);
        const QString entry = QStringLiteral(SOURCE_DIR "/desktop/") + id + ".desktop";
        QVERIFY2(QFileInfo::exists(entry), qPrintable(entry + " is missing"));
    }

    void window_icon_carries_every_installed_size() {
        const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
        for (const int edge : {48, 128, 256}) {
            QVERIFY2(sizes.contains(QSize(edge, edge)),
                     qPrintable(QStringLiteral("no %1 px window icon").arg(edge)));
        }
    }

    void window_icon_is_not_blank() {
        const QImage picture = QGuiApplication::windowIcon().pixmap(QSize(48, 48)).toImage();
        QCOMPARE(picture.size(), QSize(48, 48));
        // The corners are transparent and the middle is drawn.
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(24, 24)), 255);
    }
};

QTEST_MAIN(ApplicationIdentityTest)
#include "application_identity_test.moc"
