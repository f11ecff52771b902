#include "playback/player_reaper.h"

#include <utility>

#include "base/trace.h"

namespace brisquelle {

PlayerReaper& PlayerReaper::operator=(PlayerReaper&& other) noexcept {
    if (this != &other) {
        finish();
        queue_ = std::move(other.queue_);
        thread_ = std::move(other.thread_);
    }
    return *this;
}

bool PlayerReaper::start() {
    auto queue = std::make_unique<Queue>();
    // The thread holds the queue by address: the handle joins it before the queue goes. It ends once the queue is
    // closed and empty.
    Result<ThreadHandle> thread = ThreadHandle::spawn("mpv-reaper", [queue = queue.get()](std::stop_token) {
        while (std::optional<std::unique_ptr<Player>> player = queue->receive()) drop_player(std::move(*player));
    });
    if (!thread) {
        trace_line_fmt("player.reaper.start-failed {}", thread.error().message);
        return false;
    }
    queue_ = std::move(queue);
    thread_ = std::move(thread).value();
    return true;
}

void PlayerReaper::drop(std::unique_ptr<Player> player) {
    if (!player) return;
    // Sent only when the queue takes it; otherwise it is still here to drop.
    if ((queue_ || start()) && queue_->try_send(player) == SendOutcome::Sent) return;
    drop_player(std::move(player));
}

void PlayerReaper::finish() {
    if (!queue_) return;
    queue_->close();
    (void)thread_.join();
    queue_.reset();
}

}  // namespace brisquelle
