#pragma once
// The two ends of a bounded channel with one sending and one receiving end. When the sender is released the
// receiver drains what is queued and then sees the end; when the receiver is released, sends fail.

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "platform/channel.h"

namespace brisquelle {

// Thread-safe (one owner at a time).
template <class T>
class ChannelSender {
public:
    explicit ChannelSender(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    ChannelSender(ChannelSender&&) noexcept = default;
    ChannelSender& operator=(ChannelSender&& other) noexcept {
        if (this != &other) {
            if (channel_) channel_->close();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    ~ChannelSender() {
        if (channel_) channel_->close();
    }

    std::size_t queued() const { return channel_->size(); }
    // Never waits.
    SendOutcome try_send(T item) { return channel_->try_send(item); }

private:
    std::shared_ptr<Channel<T>> channel_;
};

// Thread-safe (one owner at a time).
template <class T>
class ChannelReceiver {
public:
    explicit ChannelReceiver(std::shared_ptr<Channel<T>> channel) : channel_(std::move(channel)) {}
    ChannelReceiver(ChannelReceiver&&) noexcept = default;
    ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
        if (this != &other) {
            if (channel_) channel_->close_and_discard();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    ~ChannelReceiver() {
        if (channel_) channel_->close_and_discard();
    }

    // Waits for the next item; nothing once the sender is gone and the queue is empty.
    std::optional<T> receive() { return channel_->receive(); }
    std::optional<T> try_receive() { return channel_->try_receive(); }

private:
    std::shared_ptr<Channel<T>> channel_;
};

template <class T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_bounded_channel(std::size_t capacity) {
    auto channel = std::make_shared<Channel<T>>(capacity);
    return {ChannelSender<T>(channel), ChannelReceiver<T>(channel)};
}

}  // namespace brisquelle
