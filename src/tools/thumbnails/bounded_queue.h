#pragma once
// A bounded first-in first-out channel between threads. Closing it wakes every waiter; a closed queue takes
// nothing new but still yields what it holds.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace brisquelle {

enum class QueueOffer { Accepted, Full, Closed };

// Thread-safe.
template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity_(capacity) {}

    // Never waits.
    QueueOffer try_send(T& item) {
        std::lock_guard lock(mutex_);
        if (closed_) return QueueOffer::Closed;
        if (items_.size() >= capacity_) return QueueOffer::Full;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return QueueOffer::Accepted;
    }

    // Waits while the queue is full; false (the item dropped) once it is closed or stop is requested.
    bool send(T item, std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return closed_ || items_.size() < capacity_; });
        if (closed_ || items_.size() >= capacity_) return false;
        items_.push_back(std::move(item));
        changed_.notify_all();
        return true;
    }

    // Waits for an item; nullopt once the queue is closed and empty, or stop is requested.
    std::optional<T> receive(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return closed_ || !items_.empty(); });
        return take(lock);
    }

    // Never waits.
    std::optional<T> try_receive() {
        std::unique_lock lock(mutex_);
        return take(lock);
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

private:
    std::optional<T> take(std::unique_lock<std::mutex>&) {
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    const std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> items_;
    bool closed_ = false;
};

}  // namespace brisquelle
