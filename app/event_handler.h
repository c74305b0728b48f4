// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The toolkit's default handling of a failure that escapes an event handler:
// a message box with the failure's message, captioned with the application
// title, after which the program goes on. Every handler the toolkit calls
// runs through run_event_handler, so no exception ever unwinds through Qt.

#include <QString>
#include <exception>
#include <utility>

namespace vignettory {

// The caption of the program's message boxes.
QString application_title();

// Shows the failure's message modally and returns when the user closes it.
void show_failure(std::exception_ptr failure);

template <class Handler>
void run_event_handler(Handler&& handler) {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        show_failure(std::current_exception());
    }
}

}  // namespace vignettory
