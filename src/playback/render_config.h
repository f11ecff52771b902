#pragma once
// What the UI thread, the playback service and the render threads tell each other about the software video
// path, and the render thread's sizing: the render size rule and the pressure step-down.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "playback/render_mode.h"

namespace brisquelle {

struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// A size as one word: height in the low 32 bits, width in the high 32 bits.
constexpr std::uint64_t pack_size(FrameSize size) {
    return (std::uint64_t{size.width} << 32) | size.height;
}
constexpr FrameSize unpack_size(std::uint64_t word) {
    return FrameSize{static_cast<std::uint32_t>(word >> 32), static_cast<std::uint32_t>(word)};
}

inline constexpr FrameSize kStableRenderSize{960, 540};

// Thread-safe: every field is an independent atomic.
struct SoftwareRenderConfig {
    explicit SoftwareRenderConfig(SoftwareRenderMode m)
        : mode(static_cast<int>(m.kind)), ceiling_height(m.ceiling_height) {}

    SoftwareRenderMode render_mode() const {
        return SoftwareRenderMode{static_cast<SoftwareRenderMode::Kind>(mode.load()), ceiling_height.load()};
    }

    // Set at creation.
    std::atomic<int> mode;
    std::atomic<int> ceiling_height;
    // Written by the UI thread.
    std::atomic<std::uint64_t> display_size{pack_size(kStableRenderSize)};  // at most 7680 × 4320
    // Written by the UI thread with each measure, and cleared to 0 by the playback service at every Open so
    // that a new session is not judged on the previous one's frames. 0: no current measure.
    std::atomic<std::uint64_t> ui_frame_interval_us{0};
    std::atomic<std::uint64_t> ui_sample_count{0};
    // Written by the playback service.
    std::atomic<std::uint64_t> video_size{0};         // 0, or a side below 2: unknown
    std::atomic<std::uint64_t> source_rate{30000};    // frames per second × 1000
    std::atomic<std::uint64_t> generation{0};         // +1 for every new session
};

// "Stable", "Ceiling(720)", "Adaptive".
std::string render_mode_name(SoftwareRenderMode mode);

// The render size for a video of `video` pixels under `mode` with the current ceiling (1080, 720 or 540).
// Without the minimum of 2 when `keep_small` (the step-down test measures the height so).
FrameSize render_size(SoftwareRenderMode mode, FrameSize video, FrameSize display, int ceiling,
                      bool keep_small = false);

// The adaptive sizing of one render thread. Not thread-safe: the render thread's own.
class RenderSizer {
public:
    explicit RenderSizer(const SoftwareRenderConfig& config)
        : config_(config), seen_generation_(config.generation.load()) {}

    // The size of the next frame; resets the step-down state when the session generation changed.
    FrameSize next_size();

    // After every rendered frame: `work` from render start to after conversion, `interval` since the previous
    // frame. Returns the fallback trace line when the ceiling steps down.
    std::optional<std::string> after_frame(Duration work, Duration interval, FrameSize current);

    int ceiling() const { return ceiling_; }

private:
    void reset();

    const SoftwareRenderConfig& config_;
    int ceiling_ = 1080;
    int score_ = 0;
    Duration accumulated_{};
    std::uint64_t seen_ui_samples_ = 0;
    std::uint64_t seen_generation_ = 0;
};

}  // namespace brisquelle
