#include "playback/player_reaper.h"

#include <utility>

namespace brisquelle {

Result<PlayerReaper> PlayerReaper::start() {
    auto queue = std::make_unique<Queue>();
    // The thread holds the queue by address: the handle joins it before the queue goes. It ends once the queue is
    // closed and empty.
    Result<ThreadHandle> thread = ThreadHandle::spawn("mpv-reaper", [queue = queue.get()](std::stop_token) {
        while (std::optional<std::unique_ptr<Player>> player = queue->receive()) drop_player(std::move(*player));
    });
    if (!thread) return thread.error();
    PlayerReaper reaper;
    reaper.queue_ = std::move(queue);
    reaper.thread_ = std::move(thread).value();
    return reaper;
}

PlayerReaper& PlayerReaper::operator=(PlayerReaper&& other) noexcept {
    if (this != &other) {
        finish();
        queue_ = std::move(other.queue_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

void PlayerReaper::drop(std::unique_ptr<Player> player) {
    if (!player) return;
    // Sent only when the queue takes it; otherwise it is still here to drop.
    if (queue_ && queue_->try_send(player) == SendOutcome::Sent) return;
    drop_player(std::move(player));
}

void PlayerReaper::finish() {
    if (!queue_) return;
    queue_->close();
    (void)thread_.join();
    queue_.reset();
}

}  // namespace brisquelle
