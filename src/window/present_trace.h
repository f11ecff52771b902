#pragma once
// Present tracing: how often the window is redrawn, how often a redraw shows a new video frame, and how long
// the stages of a frame take. Switched on by BRISQUELLE_PRESENT_TRACE exactly "1"; lines go to standard error
// with their own head, apart from the trace log.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisquelle {

using MonotonicTime = std::chrono::steady_clock::time_point;

// Read once, on first use; thread-safe.
bool present_trace_enabled();

// The last video frame the UI tick put into the window. Thread-safe (one lock, copied in and out).
struct UiFrameMark {
    std::uint64_t session = 0;
    std::uint64_t frame = 0;
};
// Records the mark; nothing unless present tracing is on.
void note_ui_video_frame(std::uint64_t session, std::uint64_t frame);
UiFrameMark ui_frame_mark();

// "[brisquelle-present <s>.<ms>] " + message on standard error, the time from the wall clock. Thread-safe.
std::string present_trace_head(std::chrono::system_clock::time_point now);
void print_present_trace(std::string_view message);

// Four durations of one frame, milliseconds, between the window's frame signals: from the start of the
// synchronisation to the rendering (acquire), the rendering itself (compose), the framebuffer capture, and from
// there to the swap (submit). Qt resizes the window's surface inside its frame, where no signal marks it: there is
// no resize stage of its own to time.
struct PresentTimings {
    double acquire = 0, compose = 0, capture = 0, submit = 0;
};
// Milliseconds between two points; 0 when `later` reads earlier.
double duration_ms(MonotonicTime earlier, MonotonicTime later);

// The accumulator of one period (at least 2 s, one window size, one playback session). Owned by the rendering
// thread (the UI thread).
class PresentPeriod {
public:
    // Adds one traced frame, which the window swapped; returns the "perf.present ..." line when the period ends
    // with it.
    std::optional<std::string> record(MonotonicTime frame_start, MonotonicTime now, const PresentTimings& timings,
                                      std::uint32_t width, std::uint32_t height, UiFrameMark mark);

private:
    std::uint64_t session_ = 0;
    std::uint32_t width_ = 0, height_ = 0;
    UiFrameMark last_video_;
    std::uint64_t frames_ = 0, video_submits_ = 0;
    PresentTimings sums_;
    double acquire_max_ = 0, compose_max_ = 0, submit_max_ = 0;
    std::optional<MonotonicTime> start_;
};

// The rendering thread's period, fed with the current mark; prints the line when a period ends. UI thread.
void record_present_frame(MonotonicTime frame_start, const PresentTimings& timings, std::uint32_t width,
                          std::uint32_t height);

}  // namespace brisquelle
