#include "core/tick_pace.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <atomic>
#include <thread>

#include "platform/hand_off.h"
#include "window/event_loop.h"

namespace brisquelle {
namespace {

// Set by the first hand-off after the UI took the last wake-up: later ones post nothing more.
std::atomic<bool> wake_posted{false};
// Set by a hand-off from a thread other than the UI's, until the UI takes the wake-up.
std::atomic<bool> from_worker{false};
// The thread of the watch that installed the observer; read by the observer on any thread.
std::atomic<std::thread::id> ui_thread;
// UI thread only: the watch that posted wake-ups reach, if one lives.
ChangeWatch* current_watch = nullptr;

void post_wake_up() {
    if (std::this_thread::get_id() != ui_thread.load()) from_worker.store(true);
    if (wake_posted.exchange(true)) return;
    const Status posted = event_loop_proxy().invoke([] {
        // Cleared before the flag is read: a worker's hand-off made in between posts a wake-up of its own.
        wake_posted.store(false);
        const bool worker = from_worker.exchange(false);
        if (current_watch != nullptr) current_watch->handed_off(worker);
    });
    if (!posted) wake_posted.store(false);  // no event loop (yet): the idle pace still polls every second
}

}  // namespace

ChangeWatch::ChangeWatch(QObject& source, std::function<void()> on_change, std::function<void()> on_worker_hand_off)
    : on_change_(std::move(on_change)), on_worker_hand_off_(std::move(on_worker_hand_off)) {
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("seen()"));
    const QMetaObject* meta = source.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaMethod notify = meta->property(i).notifySignal();
        if (notify.isValid()) QObject::connect(&source, notify, this, slot);
    }
    current_watch = this;
    ui_thread.store(std::this_thread::get_id());
    set_hand_off_observer(post_wake_up);
}

ChangeWatch::~ChangeWatch() {
    set_hand_off_observer(nullptr);
    current_watch = nullptr;
}

void ChangeWatch::seen() { on_change_(); }

void ChangeWatch::handed_off(bool from_worker_thread) {
    if (from_worker_thread) on_worker_hand_off_();
    else on_change_();
}

}  // namespace brisquelle
