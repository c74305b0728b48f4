// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/stress/event_waits.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include "thumbs/make_thumbnails_in_folder_thread.h"

namespace vignettory::stress {

// Both waits run a nested QEventLoop on the calling thread, so timers and queued signals are still
// delivered while the caller is held.
void run_events_for(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

void run_events_until(const std::function<bool()>& done) {
    if (done()) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    poll.start(1);
    loop.exec();
}

bool worker_finished(const TMainForm& form) {
    // A form without a thread counts as finished, so waiting on it ends at once.
    return form.thumb_thread() == nullptr || form.thumb_thread()->Finished();
}

}  // namespace vignettory::stress
