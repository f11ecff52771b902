#pragma once
// Drops software players on a thread of its own ("mpv-reaper"), so that the service answers a Close, and makes the
// next player of an Open, while libmpv still stops the old core and joins its threads. The thread starts with the
// first drop; where it cannot start, players are dropped on the caller's thread. Players are dropped in the order
// given. Releasing the handle, or moving another over it, closes the queue, lets the thread drop what is still in
// it, and joins it. One owner thread.

#include <memory>

#include "platform/channel.h"
#include "platform/threads.h"
#include "playback/player.h"

namespace brisquelle {

class PlayerReaper {
public:
    PlayerReaper() = default;
    PlayerReaper(PlayerReaper&&) noexcept = default;
    PlayerReaper& operator=(PlayerReaper&& other) noexcept;
    PlayerReaper(const PlayerReaper&) = delete;
    PlayerReaper& operator=(const PlayerReaper&) = delete;
    ~PlayerReaper() { finish(); }

    void drop(std::unique_ptr<Player> player);

private:
    using Queue = Channel<std::unique_ptr<Player>>;
    bool start();
    void finish();

    std::unique_ptr<Queue> queue_;
    ThreadHandle thread_;
};

}  // namespace brisquelle
