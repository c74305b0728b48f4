// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/termination_request.h"

#include <QApplication>
#include <QObject>
#include <QtGlobal>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/core/kept_errno.h"

namespace vignettory {
namespace {

// A signal handler may do next to nothing: it writes one byte to a socket
// that the main thread's event loop watches.
int signal_socket[2] = {-1, -1};

extern "C" void note_termination_request(int) {
    const KeptErrno kept;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signal_socket[0], &byte, 1);
}

void drain(int fd) {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
}

}  // namespace

void close_windows_on_termination_request() {
    if (signal_socket[0] >= 0) return;
    // Without it the program still runs; SIGTERM then ends it at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signal_socket) != 0) {
        qWarning("vignettory: SIGTERM will end the program abruptly: %s", std::strerror(errno));
        signal_socket[0] = signal_socket[1] = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(signal_socket[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        drain(signal_socket[1]);
        QApplication::closeAllWindows();
    });

    struct sigaction action = {};
    action.sa_handler = note_termination_request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0) {
        qWarning("vignettory: SIGTERM will end the program abruptly: %s", std::strerror(errno));
    }
}

}  // namespace vignettory
