#include "window/event_loop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace brisquelle {
namespace {

// The one proxy target of the live UiEventLoop, for event_loop_proxy().
std::mutex current_mutex;
std::shared_ptr<detail::ProxyTarget> current_target;

}  // namespace

Status EventLoopProxy::invoke(std::function<void()> closure) const {
    if (!target_) return Error{kEventLoopTerminatedText};
    std::lock_guard lock(target_->mutex);
    // Holding the lock keeps the receiver alive while the event is queued; Qt's posting is thread-safe.
    if (target_->receiver == nullptr) return Error{kEventLoopTerminatedText};
    QMetaObject::invokeMethod(target_->receiver, std::move(closure), Qt::QueuedConnection);
    return {};
}

Status EventLoopProxy::quit() const {
    return invoke([] { QCoreApplication::quit(); });
}

UiEventLoop::UiEventLoop() : target_(std::make_shared<detail::ProxyTarget>()), receiver_(std::make_unique<QObject>()) {
    target_->receiver = receiver_.get();
    std::lock_guard lock(current_mutex);
    current_target = target_;
}

UiEventLoop::~UiEventLoop() {
    {
        std::lock_guard lock(current_mutex);
        if (current_target == target_) current_target.reset();
    }
    std::lock_guard lock(target_->mutex);
    target_->receiver = nullptr;
    // Closures still queued for the receiver are discarded with it, unrun.
    receiver_.reset();
}

EventLoopProxy event_loop_proxy() {
    std::lock_guard lock(current_mutex);
    return EventLoopProxy(current_target);
}

}  // namespace brisquelle
