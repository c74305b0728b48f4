// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/main_thread_wakeup.h"

#include <atomic>
#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include "platform/core/handover_channel.h"
#include "platform/core/sanitizer_sync.h"

namespace vignettory {

namespace {

// The wake-up is an event of our own rather than a posted functor: it is
// made on the worker and run and deleted on the main thread, and Qt's queue
// that orders the two is invisible to ThreadSanitizer. Its constructor and
// its uses on the main thread say so, which a functor built inside Qt's
// templates cannot.
class ServeHandoverEvent final : public QEvent {
public:
    explicit ServeHandoverEvent(std::shared_ptr<HandoverChannel> channel)
        : QEvent(event_type()), channel_(std::move(channel)) {
        sanitizer::release(this);
    }
    ~ServeHandoverEvent() override { sanitizer::acquire(this); }

    ServeHandoverEvent(const ServeHandoverEvent&) = delete;
    ServeHandoverEvent& operator=(const ServeHandoverEvent&) = delete;

    void serve() { channel_->serve_from_event(); }

    static QEvent::Type event_type() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

private:
    const std::shared_ptr<HandoverChannel> channel_;
};

// Lives on the main thread as a child of the application, so it goes with it.
class WakeupReceiver final : public QObject {
public:
    explicit WakeupReceiver(QObject* application) : QObject(application) {}
    ~WakeupReceiver() override;

    bool event(QEvent* event) override {
        // Before the event is read: it may be a wake-up made on a worker.
        sanitizer::acquire(event);
        if (event->type() != ServeHandoverEvent::event_type()) return QObject::event(event);
        static_cast<ServeHandoverEvent*>(event)->serve();
        return true;
    }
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
    ServeHandoverEvent::event_type();
    receiver = new WakeupReceiver(QCoreApplication::instance());
}

void post_serving_event(std::shared_ptr<HandoverChannel> channel) {
    WakeupReceiver* target = receiver;
    if (target == nullptr) return;
    QCoreApplication::postEvent(target, new ServeHandoverEvent(std::move(channel)));
}

}  // namespace vignettory
