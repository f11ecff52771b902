#pragma once
// An unbounded first-in first-out channel between threads: sending never blocks; receiving can wait.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace brisquelle {

// Thread-safe.
template <class T>
class MessageChannel {
public:
    // False (the message is dropped) once the channel is closed.
    bool send(T message) {
        {
            std::lock_guard lock(mutex_);
            if (closed_) return false;
            messages_.push_back(std::move(message));
        }
        arrived_.notify_one();
        return true;
    }
    std::optional<T> try_receive() {
        std::lock_guard lock(mutex_);
        return pop_locked();
    }
    std::optional<T> receive_for(std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, timeout, [&] { return !messages_.empty(); });
        return pop_locked();
    }
    // Later sends fail; what is queued is discarded.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
        messages_.clear();
    }

private:
    std::optional<T> pop_locked() {
        if (messages_.empty()) return std::nullopt;
        T message = std::move(messages_.front());
        messages_.pop_front();
        return message;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<T> messages_;
    bool closed_ = false;
};

}  // namespace brisquelle
