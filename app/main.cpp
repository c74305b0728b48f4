// SPDX-License-Identifier: GPL-3.0-or-later
// Vignettory: the entry point. Creates the main window and the log window,
// runs the message loop until the main window is closed, and destroys the
// log window first and the main window second. `vignettory --version` only
// prints the release, with no window system needed.

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string_view>

#include "app/application_identity.h"
#include "app/display.h"
#include "app/event_handler.h"
#include "app/main_form.h"
#include "app/qt_arguments.h"
#include "app/termination_request.h"
#include "log/log_form.h"
#include "platform/core/left_behind.h"

int main(int argc, char** argv) {
    using namespace vignettory;
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::fputs("vignettory " VIGNETTORY_VERSION "\n", stdout);
        return 0;
    }
    // Kept for as long as the application object, which holds on to them.
    QtArguments qt_arguments(argc, argv);
    const std::unique_ptr<QApplication> application =
        open_display(qt_arguments.argc(), qt_arguments.argv());
    set_application_identity();
    close_windows_on_termination_request();

    auto main_form = std::make_unique<TMainForm>();
    run_event_handler([&] { main_form->FormCreate(); });
    auto log_form = std::make_unique<TLogForm>(main_form.get());

    main_form->show();
    const int exit_code = application->exec();

    log_form.reset();
    main_form.reset();
    // A worker left behind on a stalled medium may sit in the kernel for
    // ever: the process ends without waiting for it, and without tearing
    // down under it what it might touch on its way out.
    left_behind::end_process_if_any(exit_code);
    return exit_code;
}
