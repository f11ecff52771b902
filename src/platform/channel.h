#pragma once
// The one first-in first-out channel between threads: bounded or not, with waits that a stop token, a time-out or
// closing ends. Closing takes nothing new; what is queued can still be received unless it was discarded.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "platform/hand_off.h"

namespace brisquelle {

enum class SendOutcome { Sent, Full, Closed };

// Thread-safe.
template <class T>
class Channel {
public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    explicit Channel(std::size_t capacity = kUnbounded) : capacity_(capacity) {}

    // Never waits. The item is moved from only when it was sent.
    SendOutcome try_send(T& item) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return SendOutcome::Closed;
            if (items_.size() >= capacity_) return SendOutcome::Full;
            items_.push_back(std::move(item));
            changed_.notify_all();
        }
        note_hand_off();
        return SendOutcome::Sent;
    }
    SendOutcome try_send(T&& item) { return try_send(item); }

    // Waits while the channel is full; false (the item dropped) once it is closed or stop is requested.
    bool send(T item, std::stop_token stop = {}) {
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, stop, [&] { return closed_ || items_.size() < capacity_; });
            if (closed_ || items_.size() >= capacity_) return false;
            items_.push_back(std::move(item));
            changed_.notify_all();
        }
        note_hand_off();
        return true;
    }

    // Waits for an item; nullopt once the channel is closed and empty, or stop is requested.
    std::optional<T> receive(std::stop_token stop = {}) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, stop, [&] { return closed_ || !items_.empty(); });
        return take();
    }

    // Waits at most `timeout` for an item.
    template <class Rep, class Period>
    std::optional<T> receive_for(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return closed_ || !items_.empty(); });
        return take();
    }

    // Waits until an item is queued (it stays queued), wake() was called since the last wait, `timeout` has
    // passed (none: no bound), or stop is requested; true when an item or a wake-up ended it.
    bool wait_for_item(std::stop_token stop, std::optional<std::chrono::nanoseconds> timeout) {
        std::unique_lock lock(mutex_);
        const auto ready = [&] { return !items_.empty() || woken_; };
        const bool ended = !timeout ? changed_.wait(lock, stop, ready) : changed_.wait_for(lock, stop, *timeout, ready);
        woken_ = false;
        return ended;
    }

    // Ends the receiver's wait_for_item, or the next one, without an item: news from elsewhere than the channel.
    // Quick, and no hand-off. Any thread.
    void wake() {
        std::lock_guard lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(mutex_);
        return take();
    }

    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        changed_.notify_all();
    }

    // Closes and drops what is queued.
    void close_and_discard() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        items_.clear();
        changed_.notify_all();
    }

    bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }

private:
    std::optional<T> take() {  // with the lock held
        if (items_.empty()) return std::nullopt;
        std::optional<T> item(std::move(items_.front()));
        items_.pop_front();
        changed_.notify_all();
        return item;
    }

    const std::size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<T> items_;
    bool closed_ = false;
    bool woken_ = false;
};

}  // namespace brisquelle
