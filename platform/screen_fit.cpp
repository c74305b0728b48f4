// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen_fit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>
#include <algorithm>
#include <utility>

namespace vignettory {
namespace {

int fitting_extent(int designed, int smallest, int room) {
    return std::max(smallest, std::min(designed, room));
}

// What Qt knows of the frame the window system puts around the window: none
// before the window is first shown, on X11 none before the window manager
// has framed it. Asked of the window itself, which knows it for the scale of
// the screen it is on by now.
QMargins frame_of(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

class ScreenFit final : public QObject {
public:
    ScreenFit(QWidget& window, QSize designed, QSize smallest, std::function<void(QSize)> lay_out)
        : QObject(&window),
          window_(window),
          designed_(designed),
          smallest_(smallest),
          lay_out_(std::move(lay_out)) {
        window.installEventFilter(this);
        for (QScreen* screen : QGuiApplication::screens()) watch(screen);
        connect(qApp, &QGuiApplication::screenAdded, this,
                [this](QScreen* screen) { watch(screen); });
        fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &window_) return false;
        switch (event->type()) {
        // Before the window's own handler centres it, so that it is centred
        // at the size it is shown at; and once more when it is on the
        // screen, where Qt may know its frame by then (its own title bar on
        // Wayland).
        case QEvent::Show:
            fit();
            fit_soon();
            break;
        // The frame may have become known.
        case QEvent::Move:
            fit_soon();
            break;
        // Qt tells the window before it has finished moving it.
        case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
        case QEvent::DevicePixelRatioChange:
#endif
            screen_changed();
            break;
        // On a screen of another scale, Qt keeps the window's size in device
        // pixels. It is given its own size again, but once only, so that a
        // window system that insists on another size is left with it.
        case QEvent::Resize:
            if (window_.size() != laid_out_for_ && resizes_left_ > 0) {
                --resizes_left_;
                fit_soon(true);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void watch(QScreen* screen) {
        // Any screen: the window may be on it by the time the change is seen.
        connect(screen, &QScreen::geometryChanged, this, [this] { screen_changed(); });
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { screen_changed(); });
        connect(screen, &QScreen::logicalDotsPerInchChanged, this, [this] { screen_changed(); });
    }

    void screen_changed() {
        resizes_left_ = 1;
        fit_soon();
    }

    void fit_soon(bool even_if_unchanged = false) {
        resize_anyway_ = resize_anyway_ || even_if_unchanged;
        if (fit_pending_) return;
        fit_pending_ = true;
        QMetaObject::invokeMethod(this, [this] { fit(); }, Qt::QueuedConnection);
    }

    void fit() {
        fit_pending_ = false;
        const bool resize_anyway = std::exchange(resize_anyway_, false);
        const QSize size = fitting_size();
        if (size == laid_out_for_ && !resize_anyway) return;
        // Noted first, so that the resize events of these calls are not
        // taken for Qt's. setFixedSize alone leaves a window that Qt resized
        // behind its back at that size when its fixed size stays the same.
        laid_out_for_ = size;
        window_.setFixedSize(size);
        window_.resize(size);
        lay_out_(size);
    }

    QSize fitting_size() const {
        const QScreen* screen = window_.screen();
        if (screen == nullptr) return designed_;
        return largest_fitting_size(designed_, smallest_, screen->availableGeometry().size(),
                                    frame_of(window_));
    }

    QWidget& window_;
    const QSize designed_;
    const QSize smallest_;
    const std::function<void(QSize)> lay_out_;
    QSize laid_out_for_;
    int resizes_left_ = 1;
    bool fit_pending_ = false;
    bool resize_anyway_ = false;
};

}  // namespace

QSize largest_fitting_size(QSize designed, QSize smallest, QSize room, QMargins frame) {
    return {fitting_extent(designed.width(), smallest.width(),
                           room.width() - frame.left() - frame.right()),
            fitting_extent(designed.height(), smallest.height(),
                           room.height() - frame.top() - frame.bottom())};
}

void keep_fitting_its_screen(QWidget& window, QSize designed, QSize smallest,
                             std::function<void(QSize)> lay_out) {
    new ScreenFit(window, designed, smallest, std::move(lay_out));
}

}  // namespace vignettory
