#include "core/tick_pace.h"

#include <QMetaMethod>
#include <QMetaProperty>

#include <atomic>

#include "platform/hand_off.h"
#include "window/event_loop.h"

namespace brisquelle {
namespace {

// Set by the first hand-off after the UI took the last wake-up: later ones post nothing more.
std::atomic<bool> wake_posted{false};
// UI thread only: the watch that posted wake-ups reach, if one lives.
ChangeWatch* current_watch = nullptr;

void post_wake_up() {
    if (wake_posted.exchange(true)) return;
    const Status posted = event_loop_proxy().invoke([] {
        wake_posted.store(false);
        if (current_watch != nullptr) current_watch->seen();
    });
    if (!posted) wake_posted.store(false);  // no event loop (yet): the idle pace still polls every second
}

}  // namespace

ChangeWatch::ChangeWatch(QObject& source, std::function<void()> on_change) : on_change_(std::move(on_change)) {
    const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("seen()"));
    const QMetaObject* meta = source.metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaMethod notify = meta->property(i).notifySignal();
        if (notify.isValid()) QObject::connect(&source, notify, this, slot);
    }
    current_watch = this;
    set_hand_off_observer(post_wake_up);
}

ChangeWatch::~ChangeWatch() {
    set_hand_off_observer(nullptr);
    current_watch = nullptr;
}

void ChangeWatch::seen() { on_change_(); }

}  // namespace brisquelle
