#include "app/display.h"

#include <QByteArray>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace vignettory {
namespace {

bool environment_names_a_display() {
    // A platform chosen by name (offscreen, vnc, ...) needs no display server.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

[[noreturn]] void end_without_display(const char* detail) {
    std::fprintf(stderr, "vignettory: no display to open (%s); start it in a graphical "
                         "session or under xvfb-run\n", detail);
    std::fflush(stderr);
    // Nothing has been built yet that needs tearing down, and Qt's half-made
    // platform must not run its exit handlers.
    ::_exit(kNoDisplayExitCode);
}

// While the application object connects, Qt's chatter is held back: on
// success it is passed on, on failure only the one line above is printed.
struct HeldMessage {
    QtMsgType type;
    QString text;
};
QList<HeldMessage>* held_messages = nullptr;
QtMessageHandler previous_handler = nullptr;

void hold_or_end(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtFatalMsg) {
        const QByteArray display = qgetenv("DISPLAY");
        end_without_display(display.isEmpty() ? "the platform plugin failed"
                                              : ("cannot connect to DISPLAY " + display).constData());
    }
    if (held_messages != nullptr) held_messages->append({type, text});
}

void pass_on(const QList<HeldMessage>& messages) {
    const QMessageLogContext no_context;
    for (const HeldMessage& message : messages) {
        if (previous_handler != nullptr) {
            previous_handler(message.type, no_context, message.text);
        } else {
            std::fprintf(stderr, "%s\n", message.text.toLocal8Bit().constData());
        }
    }
}

}  // namespace

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
    if (!environment_names_a_display()) end_without_display("neither DISPLAY nor WAYLAND_DISPLAY is set");

    QList<HeldMessage> held;
    held_messages = &held;
    previous_handler = qInstallMessageHandler(hold_or_end);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous_handler);
    held_messages = nullptr;
    pass_on(held);
    return application;
}

}  // namespace vignettory
