// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window_placement.h"

#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <algorithm>

namespace vignettory {
namespace {

// Where a stretch of `extent` that starts at `start` lies within the room
// from `room_start` on, of `room`, when it fits there; where it was if not.
int kept_inside(int start, int extent, int room_start, int room) {
    if (extent > room) return start;
    return std::clamp(start, room_start, room_start + room - extent);
}

}  // namespace

void centre_on_screen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    const int left = area.left() + std::max(0, (area.width() - outer.width()) / 2);
    const int top = area.top() + std::max(0, (area.height() - outer.height()) / 2);
    // A window that fits between the desktop's panels is not put under one.
    const QRect free = screen->availableGeometry();
    window.move(kept_inside(left, outer.width(), free.left(), free.width()),
                kept_inside(top, outer.height(), free.top(), free.height()));
}

void make_fixed_dialog_frame(QWidget& window, int client_width, int client_height) {
    // Only the window type survives from the old flags. Qt hides a visible window when its flags
    // change, so show it after this call.
    window.setWindowFlags((window.windowFlags() & Qt::WindowType_Mask) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(client_width, client_height);
}

}  // namespace vignettory
