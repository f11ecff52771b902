#pragma once
// A bounded first-in first-out channel between threads with one sending and one receiving end. When the sender
// is released the receiver drains what is queued and then sees the end; when the receiver is released, sends fail.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace brisquelle {

enum class SendOutcome { Sent, Full, Disconnected };

template <class T>
struct ChannelState {
    explicit ChannelState(std::size_t capacity) : capacity(capacity) {}
    std::mutex mutex;
    std::condition_variable available;
    std::deque<T> items;
    const std::size_t capacity;
    bool sender_open = true;
    bool receiver_open = true;
};

// Thread-safe (one owner at a time).
template <class T>
class ChannelSender {
public:
    explicit ChannelSender(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    ChannelSender(ChannelSender&&) noexcept = default;
    ChannelSender& operator=(ChannelSender&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~ChannelSender() { close(); }

    std::size_t queued() const {
        std::lock_guard lock(state_->mutex);
        return state_->items.size();
    }

    // Never waits.
    SendOutcome try_send(T item) {
        std::lock_guard lock(state_->mutex);
        if (!state_->receiver_open) return SendOutcome::Disconnected;
        if (state_->items.size() >= state_->capacity) return SendOutcome::Full;
        state_->items.push_back(std::move(item));
        state_->available.notify_one();
        return SendOutcome::Sent;
    }

private:
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->sender_open = false;
        state_->available.notify_all();
    }

    std::shared_ptr<ChannelState<T>> state_;
};

// Thread-safe (one owner at a time).
template <class T>
class ChannelReceiver {
public:
    explicit ChannelReceiver(std::shared_ptr<ChannelState<T>> state) : state_(std::move(state)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~ChannelReceiver() { close(); }

    // Waits for the next item; nothing once the sender is gone and the queue is empty.
    std::optional<T> receive() {
        std::unique_lock lock(state_->mutex);
        state_->available.wait(lock, [this] { return !state_->items.empty() || !state_->sender_open; });
        return take_front();
    }

    std::optional<T> try_receive() {
        std::lock_guard lock(state_->mutex);
        return take_front();
    }

private:
    void close() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_open = false;
        state_->items.clear();
    }

    std::optional<T> take_front() {
        if (state_->items.empty()) return std::nullopt;
        T item = std::move(state_->items.front());
        state_->items.pop_front();
        return item;
    }

    std::shared_ptr<ChannelState<T>> state_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(std::size_t capacity) {
    auto state = std::make_shared<ChannelState<T>>(capacity);
    return {ChannelSender<T>(state), ChannelReceiver<T>(state)};
}

}  // namespace brisquelle
