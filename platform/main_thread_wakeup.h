// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a worker's hand-over channel wakes the main thread: an event posted
// through Qt's event queue, so the main thread serves it in whatever event
// loop runs, modal ones too.

#include <memory>

namespace vignettory {

class HandoverChannel;

// Whether the calling thread is the application's main thread.
bool on_main_thread();

// Main thread: makes sure the wake-ups have a receiver on this thread. Call
// before the first wake-up can be posted (a thread's constructor does).
void prepare_main_thread_wakeups();

// Any thread: asks the main thread to serve `channel` soon. Without an
// application nothing is posted, and only a wait for the worker serves it.
// Throws when the event cannot be made.
void post_serving_event(std::shared_ptr<HandoverChannel> channel);

}  // namespace vignettory
