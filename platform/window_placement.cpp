// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/window_placement.h"

#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>
#include <algorithm>

namespace vignettory {

void centre_on_screen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QSize outer = window.frameGeometry().size();
    const int left = std::max(0, (area.width() - outer.width()) / 2);
    const int top = std::max(0, (area.height() - outer.height()) / 2);
    window.move(area.left() + left, area.top() + top);
}

void make_fixed_dialog_frame(QWidget& window, int client_width, int client_height) {
    window.setWindowFlags((window.windowFlags() & Qt::WindowType_Mask) |
                          Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    window.setFixedSize(client_width, client_height);
}

}  // namespace vignettory
