#pragma once
// A one-item hand-off between threads that never waits: the sender either replaces what is there (the newest
// wins: video frames) or offers an item that is refused while one is unread (the oldest wins: error replies).

#include <mutex>
#include <optional>
#include <utility>

#include "platform/hand_off.h"

namespace brisquelle {

// Thread-safe.
template <class T>
class Mailbox {
public:
    // Replaces the content; true when an untaken item was replaced. The old item is released unlocked.
    bool put(T item) {
        std::optional<T> replaced;
        {
            std::lock_guard lock(mutex_);
            replaced = std::exchange(item_, std::move(item));
        }
        note_hand_off();
        return replaced.has_value();
    }

    // Keeps an unread item: false (and `item` dropped) when one is there.
    bool offer(T item) {
        {
            std::lock_guard lock(mutex_);
            if (item_) return false;
            item_ = std::move(item);
        }
        note_hand_off();
        return true;
    }

    std::optional<T> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(item_, std::nullopt);
    }

private:
    std::mutex mutex_;
    std::optional<T> item_;
};

}  // namespace brisquelle
