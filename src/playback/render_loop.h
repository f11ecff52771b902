#pragma once
// The software render thread "mpv-render": sleeps until libmpv announces a frame, renders it as "rgb0" at most
// once per 16,666,666 ns, copies it once into the opaque RGBX words of a new frame and publishes that in the
// player's RenderSlot.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/clock.h"
#include "playback/mpv_core.h"
#include "platform/channel.h"
#include "playback/render_config.h"
#include "playback/video_frame.h"

namespace brisquelle {

inline constexpr std::chrono::nanoseconds kRenderPeriod{16'666'666};

// Thread-safe. Texts from one producer to one consumer, taken without waiting.
using TextChannel = Channel<std::string>;

// Thread-safe. The render thread's wake-up record, shared with libmpv's update callback; a stop request unparks it.
class RenderWake {
public:
    virtual ~RenderWake() = default;

    // libmpv's threads: a frame may be due.
    void notify_frame() {
        frame_due_.store(true);
        unpark();
    }
    void unpark() {
        {
            std::lock_guard lock(mutex_);
            unparked_ = true;
        }
        changed_.notify_all();
    }
    bool take_frame_due() { return frame_due_.exchange(false); }
    void set_frame_due() { frame_due_.store(true); }

    // Render thread: waits up to `duration`, or until unparked (an earlier unpark is not lost).
    virtual void park_for(Duration duration) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, duration, [&] { return unparked_; });
        unparked_ = false;
    }

    // The callback given to mpv_render_context_set_update_callback; its context is a RenderWake.
    static void update_callback(void* context) { static_cast<RenderWake*>(context)->notify_frame(); }

private:
    std::atomic<bool> frame_due_{true};  // the first frame is looked for at once
    std::mutex mutex_;
    std::condition_variable changed_;
    bool unparked_ = false;
};

struct RenderLoopParts {
    std::shared_ptr<TextChannel> errors;
    std::stop_token stop;  // the render thread's own
    std::shared_ptr<RenderSlot> slot;
    std::shared_ptr<const SoftwareRenderConfig> config;
    std::shared_ptr<RenderWake> wake;
    MpvRenderContext context;  // owned by the loop, freed before it returns
    const Clock* clock = &SteadyClock::instance();
    std::function<void()> on_news;  // after each published frame and the render error; may be empty
};

// The body of "mpv-render". Owned worker thread. Returns when stop is requested or rendering fails.
void run_software_render_loop(RenderLoopParts parts);

}  // namespace brisquelle
