// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// For window tests on several screens (Qt's offscreen platform given a
// screen configuration, see tests/data/): finding a screen, moving a window
// onto it, and where a window and its controls lie.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "tests/support/try_wait.h"

namespace vignettory::test {

inline QScreen* screen_named(const QString& name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) return screen;
    }
    return nullptr;
}

// Puts a shown window on `screen`, its frame at the top left of the screen's
// available area, and serves what Qt and the window do about it.
inline void move_to_screen(QWidget& window, QScreen& screen) {
    // Newer Qt gives a window the screen its place lies on, older Qt the
    // screen it is told: the window is both moved and told.
    window.windowHandle()->setScreen(&screen);
    window.move(screen.availableGeometry().topLeft());
    TRY_VERIFY(window.windowHandle()->screen() == &screen);
    QCoreApplication::sendPostedEvents();
    // Placed once more at the new screen's scale, which the frame has only
    // now, and through the window itself: the widget still counts with the
    // old screen's frame.
    window.windowHandle()->setFramePosition(screen.availableGeometry().topLeft());
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Whether every screen of `names` is there: ctest runs the tests that want
// them on the screens of tests/data/.
inline bool screens_present(const QStringList& names) {
    for (const QString& name : names) {
        if (screen_named(name) == nullptr) return false;
    }
    return true;
}

// Shows the window where it places itself, then moves it through the
// screens of `names` in turn, which must be there. False when the window was
// never exposed, or was not shown inside its screen's available area.
inline bool shown_and_moved_through(QWidget& window, const QStringList& names) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return false;
    if (!window.screen()->availableGeometry().contains(window.frameGeometry())) return false;
    for (const QString& name : names) move_to_screen(window, *screen_named(name));
    return true;
}

// What the window system puts around the window's client area.
inline QMargins frame_of(const QWidget& window) {
    const QRect outer = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom()};
}

// The window's controls: its child widgets that are not windows themselves.
inline QList<QWidget*> controls_in(const QWidget& window) {
    QList<QWidget*> controls;
    for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow()) controls.append(child);
    }
    return controls;
}

// The control's place on the screen.
inline QRect global_rect_of(const QWidget& control) {
    return QRect(control.mapToGlobal(QPoint(0, 0)), control.size());
}

}  // namespace vignettory::test
