// SPDX-License-Identifier: GPL-3.0-or-later
// The thumbnails follow the window's device pixel ratio. They are made at the
// ratio of the screen the window is on; when the window moves to a screen of
// another scale, or the desktop's scale changes, they are made again, as a
// rebuild makes them, so that they stay sharp and of their items' size.

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <QWidget>
#include <QtGlobal>

#include "app/event_handler.h"
#include "app/main_form.h"
#include "thumbs/image_list.h"
#include "thumbs/list_view.h"

namespace vignettory {

bool TMainForm::event(QEvent* event) {
    // Qt tells a window's widgets that the window is on another screen; from
    // Qt 6.6 on, also that its ratio changed on the same screen.
    if (event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        || event->type() == QEvent::DevicePixelRatioChange
#endif
    ) {
        follow_device_pixel_ratio_soon();
    }
    return QWidget::event(event);
}

void TMainForm::follow_screen_scale_changes() {
    // Before Qt 6.6 a change of the desktop's scale reaches the widgets only
    // as a screen's new resolution.
    const auto watch = [this](QScreen* screen) {
        connect(screen, &QScreen::logicalDotsPerInchChanged, this,
                [this] { follow_device_pixel_ratio_soon(); });
    };
    for (QScreen* screen : QGuiApplication::screens()) watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, watch);
}

void TMainForm::follow_device_pixel_ratio_soon() {
    // Once Qt has finished moving the window, and never inside a rebuild.
    QMetaObject::invokeMethod(
        this, [this] { run_event_handler([this] { follow_device_pixel_ratio(); }); },
        Qt::QueuedConnection);
}

void TMainForm::follow_device_pixel_ratio() {
    // Thumbnails already made for this ratio stay.
    if (!Program_log || !Thumb_ImageList) return;
    if (Thumb_ImageList->device_pixel_ratio() == ListView->devicePixelRatioF()) return;
    rebild_thumb();
}

}  // namespace vignettory
