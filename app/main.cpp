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
    return exit_code;
}
