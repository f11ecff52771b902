/*
 * Works out how large each software-rendered frame should be and lowers that size when the machine
 * cannot keep up. The size is a pure function of the mode, the video, the display and a ceiling in
 * lines. RenderSizer holds that ceiling for one render thread: next_size is asked before a frame,
 * after_frame is told afterwards how long it took, and a lowered ceiling therefore shows from the
 * following frame on. A new session generation puts the ceiling back to its start.
 */
#include "playback/render_config.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

namespace brisquelle {
namespace {

// ceiling_ has the same starting value in the header, so the two must change together.
constexpr int kMaxCeiling = 1080;
constexpr int kMaxScore = 30;
constexpr std::chrono::seconds kWarmUp{3};

// Rounds down to an even number: 853.3 becomes 853, then 852. Without keep_small a result of 0 is
// raised to 2, so a very flat picture still has a valid side.
std::uint32_t even_side(double value, bool keep_small) {
    auto side = static_cast<std::uint32_t>(std::clamp(std::floor(value), 0.0, 4294967295.0)) & ~std::uint32_t{1};
    return (!keep_small && side < 3) ? 2 : side;
}

bool video_known(FrameSize video) { return video.width >= 2 && video.height >= 2; }

}  // namespace

std::string render_mode_name(SoftwareRenderMode mode) {
    switch (mode.kind) {
        case SoftwareRenderMode::Kind::Stable: return "Stable";
        case SoftwareRenderMode::Kind::Ceiling: return fmt::format("Ceiling({})", mode.ceiling_height);
        case SoftwareRenderMode::Kind::Adaptive: return "Adaptive";
    }
    return "Stable";
}

FrameSize render_size(SoftwareRenderMode mode, FrameSize video, FrameSize display, int ceiling, bool keep_small) {
    if (mode.kind == SoftwareRenderMode::Kind::Stable || !video_known(video)) return kStableRenderSize;
    double height_bound = 0, width_bound = 0;
    if (mode.kind == SoftwareRenderMode::Kind::Adaptive) {
        const int lines = std::min(ceiling, kMaxCeiling);
        height_bound = std::min<double>(display.height, lines);
        width_bound = std::min<double>(display.width, std::floor(16.0 * lines / 9.0));
    } else {
        height_bound = std::min(mode.ceiling_height, ceiling);
        width_bound = std::floor(16.0 * height_bound / 9.0);
    }
    // The smaller ratio keeps the aspect, and 1.0 prevents enlarging. A 1920x800 video under a 720
    // ceiling has bounds 1280x720, so the scale is 2/3 and the size 1280x532.
    const double scale = std::min({width_bound / video.width, height_bound / video.height, 1.0});
    return FrameSize{even_side(video.width * scale, keep_small), even_side(video.height * scale, keep_small)};
}

void RenderSizer::reset() {
    ceiling_ = kMaxCeiling;
    score_ = 0;
    accumulated_ = Duration::zero();
    seen_ui_samples_ = 0;
}

FrameSize RenderSizer::next_size() {
    const std::uint64_t generation = config_.generation.load();
    if (generation != seen_generation_) {
        reset();
        seen_generation_ = generation;
    }
    return render_size(config_.render_mode(), unpack_size(config_.video_size.load()),
                       unpack_size(config_.display_size.load()), ceiling_);
}

std::optional<std::string> RenderSizer::after_frame(Duration work, Duration interval, FrameSize current) {
    const SoftwareRenderMode mode = config_.render_mode();
    if (mode.kind == SoftwareRenderMode::Kind::Stable) return std::nullopt;
    accumulated_ += interval;
    if (accumulated_ < kWarmUp) return std::nullopt;

    // The floor of 1000, one frame per second, keeps the division below from dividing by zero.
    const double rate = static_cast<double>(std::max<std::uint64_t>(config_.source_rate.load(), 1000));
    const double frame_seconds = 1.0 / (rate / 1000.0);
    const double work_seconds = std::chrono::duration<double>(work).count();
    const std::uint64_t ui_samples = config_.ui_sample_count.load();
    const double ui_seconds = static_cast<double>(config_.ui_frame_interval_us.load()) / 1e6;
    // At 30 fps a frame lasts 33.3 ms, so work above 35 ms or a UI interval above 38.3 ms counts
    // as pressure. A UI measure counts only when its sample count has moved, so one slow measure
    // is not charged to several frames.
    const bool pressured = work_seconds > 1.05 * frame_seconds ||
                           (ui_samples != seen_ui_samples_ && ui_seconds > 1.15 * frame_seconds);
    seen_ui_samples_ = ui_samples;
    // Fifteen pressured frames in a row go from 0 to 30, while one in three only holds the score
    // level.
    score_ = pressured ? std::min(score_ + 2, kMaxScore) : std::max(score_ - 1, 0);

    const FrameSize video = unpack_size(config_.video_size.load());
    if (score_ < kMaxScore || !video_known(video)) return std::nullopt;
    const FrameSize display = unpack_size(config_.display_size.load());
    // The test uses the real height, not the ceiling: 1920x800 steps from 800 to 532 lines and
    // then stays, since 532 is not above 540.
    const std::uint32_t height = render_size(mode, video, display, ceiling_, true).height;
    int lowered = 0;
    if (height > 720) {
        lowered = 720;
    } else if (height > 540) {
        lowered = 540;
    } else {
        return std::nullopt;
    }
    const FrameSize next = render_size(mode, video, display, lowered);
    std::string line = fmt::format(
        "perf.render-fallback from={}x{} to={}x{} work-ms={:.3f} reason=sustained-render-or-ui-pressure",
        current.width, current.height, next.width, next.height,
        std::chrono::duration<double, std::milli>(work).count());
    // Clearing the time as well imposes another three-second warm-up before the next step.
    ceiling_ = lowered;
    score_ = 0;
    accumulated_ = Duration::zero();
    return line;
}

}  // namespace brisquelle
