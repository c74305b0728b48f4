// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How other threads reach the main thread: an event posted through Qt's
// event queue, so the main thread runs it in whatever event loop runs, modal
// ones too. A worker's hand-over channel wakes the main thread this way.

#include <functional>
#include <memory>

class QEvent;
class QObject;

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

// Any thread: runs `call` on the main thread soon, as an event to `receiver`,
// an object of the main thread whose event() passes its events to
// run_main_thread_call() first. Nothing runs once the receiver is gone, so
// whoever posts must not outlive it unless it stops posting first. Throws
// when the event cannot be made.
void post_main_thread_call(QObject* receiver, std::function<void()> call);

// Main thread, in a receiver's event(): runs the call when `event` is one and
// says whether it was.
bool run_main_thread_call(QEvent* event);

}  // namespace vignettory
