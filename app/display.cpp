// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/display.h"

#include <QByteArray>
#include <QLatin1Char>
#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <utility>

#include "app/qt_arguments.h"

namespace vignettory {
namespace {

bool environment_names_a_display() {
    // A platform chosen by name (offscreen, vnc, ...) needs no display server.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// -platform NAME and -display NAME on the command line name one as well.
bool arguments_name_a_display(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (chooses_the_display(argv[i])) return true;
    }
    return false;
}

constexpr const char* kAdvice = "start it in a graphical session or under xvfb-run";

[[noreturn]] void end_process() {
    std::fflush(stderr);
    // Nothing has been built yet that needs tearing down, and Qt's half-made
    // platform must not run its exit handlers.
    ::_exit(kNoDisplayExitCode);
}

[[noreturn]] void end_without_display(const char* detail) {
    std::fprintf(stderr, "vignettory: no display to open (%s); %s\n", detail, kAdvice);
    end_process();
}

// While the application object connects, Qt's chatter is held back: on
// success it is passed on; on failure its warnings and its last word are
// what the user needs, since only Qt knows which platform plugin it tried and
// what went wrong there.
struct HeldMessage {
    QtMsgType type;
    QString text;
    QByteArray category;
};
QList<HeldMessage>* held_messages = nullptr;
QtMessageHandler previous_handler = nullptr;

// Qt names the plugin that it found but could not load in an info message.
bool tells_what_failed(QtMsgType type) {
    return type != QtDebugMsg;
}

void print_in_qts_words(const HeldMessage& message) {
    const bool named = !message.category.isEmpty() && message.category != "default";
    for (const QString& line : message.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        std::fprintf(stderr, "vignettory:   %s%s%s\n", named ? message.category.constData() : "",
                     named ? ": " : "", line.toLocal8Bit().constData());
    }
}

[[noreturn]] void end_without_platform(const HeldMessage& last_word) {
    std::fprintf(stderr, "vignettory: the window system could not be opened; Qt says:\n");
    if (held_messages != nullptr) {
        for (const HeldMessage& message : *held_messages) {
            if (tells_what_failed(message.type)) print_in_qts_words(message);
        }
    }
    print_in_qts_words(last_word);
    std::fprintf(stderr, "vignettory: %s\n", kAdvice);
    end_process();
}

void hold_or_end(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    HeldMessage message{type, text, QByteArray(context.category)};
    if (type == QtFatalMsg) end_without_platform(message);
    if (held_messages != nullptr) held_messages->append(std::move(message));
}

void pass_on(const QList<HeldMessage>& messages) {
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previous_handler != nullptr) {
            previous_handler(message.type, context, message.text);
        } else {
            std::fprintf(stderr, "%s\n", message.text.toLocal8Bit().constData());
        }
    }
}

}  // namespace

std::unique_ptr<QApplication> open_display(int& argc, char** argv) {
    if (!environment_names_a_display() && !arguments_name_a_display(argc, argv)) {
        end_without_display("neither DISPLAY nor WAYLAND_DISPLAY is set");
    }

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
