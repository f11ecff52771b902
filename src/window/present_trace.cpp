/*
 * Counts redraws and newly shown video frames, averages the stage times, and prints one summary
 * line per period. note_ui_video_frame stores the latest mark under a mutex, and
 * record_present_frame reads it back for the frame in hand and feeds it to a PresentPeriod, which
 * hands over a finished line once two seconds have passed. Storing the mark depends on the
 * environment switch, but record_present_frame does not test it, so its caller has to.
 */
#include "window/present_trace.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include <fmt/format.h>

#include "base/trace.h"

namespace brisquelle {
namespace {

std::mutex mark_mutex;
UiFrameMark mark;

}  // namespace

bool present_trace_enabled() {
    static const bool enabled = [] {
        const char* value = std::getenv("BRISQUELLE_PRESENT_TRACE");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

void note_ui_video_frame(std::uint64_t session, std::uint64_t frame) {
    if (!present_trace_enabled()) return;
    std::lock_guard lock(mark_mutex);
    mark = {session, frame};
}

UiFrameMark ui_frame_mark() {
    std::lock_guard lock(mark_mutex);
    return mark;
}

std::string present_trace_head(std::chrono::system_clock::time_point now) {
    const auto since_epoch = now.time_since_epoch();
    // Before the epoch the remainder would be negative and -1 ms would print as "0.-01", so such a
    // time prints as zero.
    if (since_epoch.count() < 0) return "[brisquelle-present 0.000] ";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    // 12045 ms prints as 12.045; without the zero padding it would read 12.45.
    return fmt::format("[brisquelle-present {}.{:03}] ", ms / 1000, ms % 1000);
}

void print_present_trace(std::string_view message) {
    write_stderr_line(fmt::format("{}{}\n", present_trace_head(std::chrono::system_clock::now()), message));
}

double duration_ms(MonotonicTime earlier, MonotonicTime later) {
    if (later < earlier) return 0;
    return std::chrono::duration<double, std::milli>(later - earlier).count();
}

std::optional<std::string> PresentPeriod::record(MonotonicTime frame_start, MonotonicTime now,
                                                 const PresentTimings& t, std::uint32_t width, std::uint32_t height,
                                                 UiFrameMark seen) {
    if (start_ && session_ == seen.session && width_ == width && height_ == height) {
        ++frames_;
    } else {
        // A new session or size drops the partial period without a line.
        *this = PresentPeriod{};
        // The reset also cleared last_video_, so a mark already counted before a resize counts
        // again in the new period.
        session_ = seen.session;
        width_ = width;
        height_ = height;
        start_ = frame_start;
        frames_ = 1;
    }
    // A zero session or frame means no video, and a repeated mark is a plain redraw. With 120
    // redraws over 60 different marks in 2 s, redraw-hz is 60 and video-submit-hz is 30.
    if (seen.session != 0 && seen.frame != 0 &&
        (seen.session != last_video_.session || seen.frame != last_video_.frame)) {
        ++video_submits_;
    }
    last_video_ = seen;
    sums_.acquire += t.acquire;
    sums_.compose += t.compose;
    sums_.capture += t.capture;
    sums_.submit += t.submit;
    acquire_max_ = std::max(acquire_max_, t.acquire);
    compose_max_ = std::max(compose_max_, t.compose);
    submit_max_ = std::max(submit_max_, t.submit);

    const double window_s = std::chrono::duration<double>(now - *start_).count();
    // Only a frame can close a period, so a pause stretches the window beyond 2 s. From here on
    // window_s and n are above zero, as the divisions below need.
    if (window_s < 2.0) return std::nullopt;
    const double n = static_cast<double>(frames_);
    std::string line = fmt::format(
        "perf.present session={} frame={} size={}x{} n={} window-s={:.3f} redraw-hz={:.2f} video-submit-hz={:.2f} "
        "acquire-ms={:.3f} compose-ms={:.3f} capture-ms={:.3f} submit-ms={:.3f} "
        "compose-max-ms={:.3f} acquire-max-ms={:.3f} submit-max-ms={:.3f} scope=submission-not-scanout",
        seen.session, seen.frame, width, height, frames_, window_s, n / window_s,
        static_cast<double>(video_submits_) / window_s, sums_.acquire / n, sums_.compose / n,
        sums_.capture / n, sums_.submit / n, compose_max_, acquire_max_, submit_max_);
    // The next period starts now, remembering the frame just shown.
    *this = PresentPeriod{};
    // frames_ stays 0 here, unlike in the reset above, because the frame just shown was counted in
    // the finished period.
    session_ = seen.session;
    width_ = width;
    height_ = height;
    last_video_ = seen;
    start_ = now;
    return line;
}

void record_present_frame(MonotonicTime frame_start, const PresentTimings& timings, std::uint32_t width,
                          std::uint32_t height) {
    // Each calling thread accumulates its own period, so record needs no lock.
    thread_local PresentPeriod period;
    const MonotonicTime now = std::chrono::steady_clock::now();
    if (auto line = period.record(frame_start, now, timings, width, height, ui_frame_mark())) {
        print_present_trace(*line);
    }
}

}  // namespace brisquelle
