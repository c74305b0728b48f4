// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Waiting while the event loop runs, so that the worker's hand-overs and the
// window's timers are served meanwhile.

#include <functional>

#include "app/main_form.h"

namespace vignettory::stress {

void run_events_for(int milliseconds);

// Runs the event loop until `done` holds, polling each millisecond.
void run_events_until(const std::function<bool()>& done);

bool worker_finished(const TMainForm& form);

}  // namespace vignettory::stress
