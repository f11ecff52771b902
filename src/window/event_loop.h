#pragma once
// The cross-thread proxy: any thread posts a closure that runs once on the UI thread, in posting order.
// Qt's posted-event queue carries the closures; a closure posted before the event loop runs waits for it.

#include <functional>
#include <memory>
#include <mutex>

#include "platform/result.h"

class QObject;

namespace brisquelle {

inline constexpr const char* kEventLoopTerminatedText = "La boucle d’événements est terminée.";

namespace detail {
// Thread-safe: the receiver on the UI thread, cleared under the lock when the loop's owner goes away.
struct ProxyTarget {
    std::mutex mutex;
    QObject* receiver = nullptr;
};
}  // namespace detail

// Copyable handle, usable from any thread. Thread-safe.
class EventLoopProxy {
public:
    EventLoopProxy() = default;
    // Posts `closure` to the UI thread. Fails with kEventLoopTerminatedText, dropping the closure unrun, once
    // the UI event loop's owner is gone (or for a default-constructed proxy). n posts run n closures.
    [[nodiscard]] Status invoke(std::function<void()> closure) const;
    // Asks the UI thread's event loop to return.
    [[nodiscard]] Status quit() const;

private:
    friend class UiEventLoop;
    friend EventLoopProxy event_loop_proxy();
    explicit EventLoopProxy(std::shared_ptr<detail::ProxyTarget> target) : target_(std::move(target)) {}
    std::shared_ptr<detail::ProxyTarget> target_;
};

// The UI thread's end of the proxy; made on the UI thread after the application object, released after the
// event loop has returned. Process-wide while it lives: `event_loop_proxy()` hands out proxies of it. UI thread.
class UiEventLoop {
public:
    UiEventLoop();
    ~UiEventLoop();
    UiEventLoop(const UiEventLoop&) = delete;
    UiEventLoop& operator=(const UiEventLoop&) = delete;

    EventLoopProxy proxy() const { return EventLoopProxy(target_); }

private:
    std::shared_ptr<detail::ProxyTarget> target_;
    std::unique_ptr<QObject> receiver_;
};

// A proxy of the current UiEventLoop; before one exists and after it is gone, posts fail. Any thread.
EventLoopProxy event_loop_proxy();

// The proxy operation by its name. Any thread.
[[nodiscard]] inline Status event_loop_proxy_invoke(const EventLoopProxy& proxy, std::function<void()> closure) {
    return proxy.invoke(std::move(closure));
}

}  // namespace brisquelle
