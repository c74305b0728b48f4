// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/application_identity.h"

#include <QGuiApplication>
#include <QLatin1String>
#include <QString>

namespace vignettory {

QIcon application_icon() {
    QIcon icon;
    // Drawn from desktop/io.github.vignettory.Vignettory.svg at build time;
    // Qt reads SVG only with an optional module, so the program carries PNGs.
    for (const char* size : {"48", "128", "256"}) {
        icon.addFile(QStringLiteral(":/icons/%1.png").arg(QLatin1String(size)));
    }
    return icon;
}

void set_application_identity() {
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
    QGuiApplication::setWindowIcon(application_icon());
}

}  // namespace vignettory
