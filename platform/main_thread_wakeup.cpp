// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/main_thread_wakeup.h"

#include <atomic>
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "platform/core/handover_channel.h"
#include "platform/core/sanitizer_sync.h"

namespace vignettory {

namespace {

// A call made on another thread travels as an event of our own rather than
// a posted functor: it is made there and run and deleted on the main thread,
// and Qt's queue that orders the two is invisible to ThreadSanitizer. Its
// constructor and its uses on the main thread say so, which a functor built
// inside Qt's templates cannot.
class MainThreadCall final : public QEvent {
public:
    explicit MainThreadCall(std::function<void()> call) : QEvent(event_type()), call_(std::move(call)) {
        sanitizer::release(this);
    }
    ~MainThreadCall() override { sanitizer::acquire(this); }

    MainThreadCall(const MainThreadCall&) = delete;
    MainThreadCall& operator=(const MainThreadCall&) = delete;

    void run() { call_(); }

    static QEvent::Type event_type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

private:
    const std::function<void()> call_;
};

// Lives on the main thread as a child of the application, so it goes with it.
class WakeupReceiver final : public QObject {
public:
    explicit WakeupReceiver(QObject* application) : QObject(application) {}
    ~WakeupReceiver() override;

    bool event(QEvent* event) override { return run_main_thread_call(event) || QObject::event(event); }
};

std::atomic<WakeupReceiver*> receiver{nullptr};

WakeupReceiver::~WakeupReceiver() { receiver = nullptr; }

}  // namespace

bool on_main_thread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}

void prepare_main_thread_wakeups() {
    if (receiver != nullptr || !on_main_thread()) return;
    // The event type is registered here, on the main thread, once.
    MainThreadCall::event_type();
    receiver = new WakeupReceiver(QCoreApplication::instance());
}

void post_serving_event(std::shared_ptr<HandoverChannel> channel) {
    WakeupReceiver* target = receiver;
    if (target == nullptr) return;
    post_main_thread_call(target, [channel = std::move(channel)] { channel->serve_from_event(); });
}

void post_main_thread_call(QObject* receiver_of_call, std::function<void()> call) {
    QCoreApplication::postEvent(receiver_of_call, new MainThreadCall(std::move(call)));
}

bool run_main_thread_call(QEvent* event) {
    // Before the event is read: it may have been made on another thread.
    sanitizer::acquire(event);
    if (event->type() != MainThreadCall::event_type()) return false;
    static_cast<MainThreadCall*>(event)->run();
    return true;
}

}  // namespace vignettory
