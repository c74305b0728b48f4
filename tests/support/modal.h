// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For window tests: acts on the next modal window as soon as it shows, from
// inside its modal loop, so that a test can drive a box that blocks.

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace vignettory::test {

inline void when_modal_shows(std::function<void(QWidget*)> action) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action = std::move(action)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        poll->stop();
        poll->deleteLater();
        action(modal);
    });
    poll->start();
}

}  // namespace vignettory::test
