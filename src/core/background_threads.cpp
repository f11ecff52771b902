/*
 * Runs bodies on named threads, each with a cancel flag and a shared done flag, so that ended
 * threads are joined cheaply at the next start and the rest are cancelled and joined at the end.
 */
#include "core/background_threads.h"

#include <algorithm>

namespace brisquelle {

Status BackgroundThreads::start(std::string name, SharedCancel cancel, std::function<void()> body) {
    release_ended();
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto thread = spawn_(std::move(name), [body = std::move(body), done](std::stop_token) {
        body();
        done->store(true);
    });
    if (!thread) return std::move(thread).error();
    threads_.push_back(Tracked{std::move(*thread), std::move(cancel), std::move(done)});
    return {};
}

void BackgroundThreads::release_ended() {
    std::erase_if(threads_, [](Tracked& t) {
        // The flag is set as the thread's last act, so the join below hardly blocks the UI thread.
        if (!t.done->load()) return false;
        t.thread.join();
        return true;
    });
}

void BackgroundThreads::cancel_and_join() {
    // All flags go up before the first join, so the threads wind down side by side.
    for (Tracked& t : threads_) {
        if (t.cancel) t.cancel->store(true);
    }
    for (Tracked& t : threads_) t.thread.join();
    threads_.clear();
}

std::size_t BackgroundThreads::running() const {
    return static_cast<std::size_t>(std::count_if(threads_.begin(), threads_.end(),
                                                  [](const Tracked& t) { return !t.done->load(); }));
}

}  // namespace brisquelle
