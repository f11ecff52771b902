/*
 * Turns timing samples into statistics along two independent paths. record_cadence feeds a table
 * kept per thread, so gathering needs no lock: each stage and session pair collects gaps and work
 * times until a sample comes two seconds or more after its window began, when close_window yields
 * one line and restarts the window. The frame-interval collector is shared by the whole process
 * and guarded by a mutex; sample_frame_interval fills it while armed and
 * take_frame_interval_samples empties it. The clock-tick probe stands apart from both.
 */
#include "base/cadence.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <charconv>
#include <mutex>
#include <numeric>

#include "base/text.h"
#include "base/trace.h"
#include "platform/captured_run.h"
#include "platform/process.h"

namespace brisquelle {
namespace {

double to_ms(Duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

std::string close_window(CadenceWindow& window, std::string_view stage, std::uint64_t session, double elapsed_s,
                         Instant now) {
    auto& gaps = window.gaps;
    std::sort(gaps.begin(), gaps.end());
    double rate = 0, gap_min = 0, gap_p95 = 0, gap_max = 0;
    if (!gaps.empty()) {
        const std::size_t g = gaps.size();
        gap_min = gaps.front();
        gap_max = gaps.back();
        // Nearest-rank percentile, one-based, over the sorted gaps: 10 gaps give ceil(9.5) = 10,
        // so index 9, the largest.
        const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(g)));
        gap_p95 = gaps[rank == 0 ? 0 : rank - 1];
        const double sum = std::accumulate(gaps.begin(), gaps.end(), 0.0);
        // The rate comes from the mean gap, not from the sample count over the window: 50 gaps of
        // 40 ms sum to 2000 ms and give 25 Hz. Gaps that are all zero would divide by zero, hence
        // the test.
        rate = sum == 0 ? 0 : static_cast<double>(g) * 1000.0 / sum;
    }
    const double work_mean = window.work_sum / static_cast<double>(window.count);
    std::string line = fmt::format(
        "perf.cadence stage={} session={} window-s={:.3f} n={} hz={:.2f} drops={} work-mean-ms={:.3f} "
        "work-max-ms={:.3f} gap-min-ms={:.3f} gap-p95-ms={:.3f} gap-max-ms={:.3f}",
        stage, session, elapsed_s, window.count, rate, window.drops, work_mean, window.work_max, gap_min, gap_p95,
        gap_max);
    window.window_start = now;
    // The closing sample stays the last one, so the next window's first gap is measured from it.
    window.last = now;
    // Swapping with an empty vector gives the storage back, which clear() would keep.
    std::vector<double>().swap(gaps);
    window.count = 0;
    window.drops = 0;
    window.work_sum = 0;
    window.work_max = 0;
    return line;
}

std::atomic<bool> frame_sampling_armed{false};
std::mutex frame_samples_lock;
FrameIntervalSamples frame_samples;              // guarded by frame_samples_lock
std::optional<Instant> frame_samples_previous;  // guarded by frame_samples_lock

}  // namespace

std::optional<std::string> CadenceTable::record(Instant now, std::string_view stage, std::uint64_t session,
                                                Duration work, bool dropped) {
    auto key = std::pair{std::string(stage), session};
    auto found = windows_.find(key);
    if (found == windows_.end()) {
        CadenceWindow fresh;
        fresh.window_start = now;
        found = windows_.emplace(std::move(key), std::move(fresh)).first;
    }
    CadenceWindow& window = found->second;
    window.count += 1;
    if (dropped) window.drops += 1;
    const double work_ms = to_ms(work);
    window.work_sum += work_ms;
    window.work_max = std::max(window.work_max, work_ms);
    // The first sample of a key has no predecessor and adds no gap. Past kMaxGaps the counts and
    // work times still grow, but the gap figures describe the first 4096 gaps alone.
    if (window.last && window.gaps.size() < kMaxGaps) {
        window.gaps.push_back(now < *window.last ? 0.0 : to_ms(now - *window.last));
    }
    window.last = now;
    const double elapsed_s = std::chrono::duration<double>(now - window.window_start).count();
    // A window closes only when a sample arrives, so after ten quiet seconds the next sample
    // reports a window-s of at least 10.
    if (elapsed_s < 2.0) return std::nullopt;
    return close_window(window, stage, session, elapsed_s, now);
}

void record_cadence(std::string_view stage, std::uint64_t session, Duration work, bool dropped) {
    if (!trace_cadence_enabled()) return;
    thread_local CadenceTable table;
    if (auto line = table.record(std::chrono::steady_clock::now(), stage, session, work, dropped)) trace_line(*line);
}

std::optional<double> parse_clock_ticks(std::string_view output) {
    const auto first = output.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos) return std::nullopt;
    const auto last = output.find_last_not_of(" \t\r\n\f\v");
    const std::string_view text = output.substr(first, last - first + 1);
    // Decimal notation only (no hexadecimal form), whatever the locale; the whole text must be the number.
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The general format also reads "inf", "nan" and a minus sign, which the last two tests
    // refuse.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value <= 0) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> clock_ticks_per_second() {
    // A failed probe is kept as well and is not tried again.
    static const std::optional<double> ticks = []() -> std::optional<double> {
        const auto run = run_captured({.argv = {"getconf", "CLK_TCK"}, .output_cap = 4096});
        if (!run || exit_code_of(run->wait_status) != 0 || !is_valid_utf8(run->standard_output)) return std::nullopt;
        return parse_clock_ticks(run->standard_output);
    }();
    return ticks;
}

// Gathered samples and the previous instant survive a change of this flag;
// take_frame_interval_samples is what clears them.
void arm_frame_interval_sampling(bool armed) { frame_sampling_armed = armed; }

void sample_frame_interval(Duration work) {
    if (!frame_sampling_armed) return;
    sample_frame_interval_at(std::chrono::steady_clock::now(), work);
}

void sample_frame_interval_at(Instant now, Duration work) {
    const std::lock_guard guard(frame_samples_lock);
    // The first sample after a take has no interval: samples at 0, 16 and 33 ms give three work
    // times but two intervals, 16 and 17.
    if (frame_samples_previous) frame_samples.intervals_ms.push_back(to_ms(now - *frame_samples_previous));
    frame_samples_previous = now;
    frame_samples.work_ms.push_back(to_ms(work));
}

FrameIntervalSamples take_frame_interval_samples() {
    const std::lock_guard guard(frame_samples_lock);
    frame_samples_previous.reset();
    return std::exchange(frame_samples, {});
}

}  // namespace brisquelle
