// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/event_handler.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <cstdio>
#include <stdexcept>

#include "platform/core/application_title.h"

namespace vignettory {
namespace {

QString message_of(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& known) {
        return QString::fromLocal8Bit(known.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

}  // namespace

QString application_title() {
    const QByteArray path = QFile::encodeName(QCoreApplication::applicationFilePath());
    return QString::fromLocal8Bit(vignettory::application_title(path.toStdString()));
}

void show_failure(std::exception_ptr failure) {
    const QString message = message_of(failure);
    try {
        QMessageBox box(QMessageBox::Critical, application_title(), message, QMessageBox::Ok);
        box.exec();
    } catch (...) {
        // The box itself failed (memory is short): stderr is all that is left,
        // and the failure must not unwind into the toolkit.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace vignettory
