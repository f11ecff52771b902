/*
 * Measures how evenly video frames arrive, first in a normal window and then in full screen, and
 * prints one JSON report for each. A timer calls tick, which moves through at most one step per
 * call: wait for playback, settle, measure, switch, settle, measure. begin_measurement clears the
 * process-wide counters and stores a player snapshot; at the end of the phase,
 * read_cadence_figures and a second snapshot feed video_diag_report. arm_fullscreen_measurement
 * has to run beforehand, since it turns those sources on. The run ends through the finish hook,
 * after the second report or after a single error line.
 */
#include "diagnostics/fullscreen_self_test.h"

#include <algorithm>
#include <cmath>
#include <compare>

#include <fmt/format.h>

#include "base/cadence.h"
#include "base/text.h"
#include "diagnostics/window_comparison.h"
#include "window/measurement_counters.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

// The start limit bounds the wait for playback; the two settle times keep start-up and the change
// to full screen out of the measured figures.
constexpr auto kStartLimit = 45s;
constexpr auto kWindowSettle = 4s;
constexpr auto kFullscreenSettle = 2s;

std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return parse_unsigned(text);
}

double seconds_between(Instant earlier, Instant later) { return std::chrono::duration<double>(later - earlier).count(); }

// A plain < is not a valid ordering for std::sort once a NaN is present; strong_order gives every
// double a place.
void sort_total_order(std::vector<double>& samples) {
    std::sort(samples.begin(), samples.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
}

}  // namespace

// The switch is removed wherever it stands, so it does not shift positions: "--software abc 20"
// gives video "abc", 20 seconds and the default height.
FullscreenArguments parse_fullscreen_arguments(std::span<const std::string> words) {
    std::vector<std::string_view> positional;
    for (const std::string& word : words) {
        if (word != "--software") positional.push_back(word);
    }
    FullscreenArguments arguments;
    if (!positional.empty()) arguments.video_id = std::string(positional[0]);
    // The fallbacks 12 here and 1080 below repeat the defaults in FullscreenArguments and have to
    // change with them.
    if (positional.size() > 1) arguments.seconds = parse_count(positional[1]).value_or(12);
    if (positional.size() > 2) {
        const auto limit = parse_count(positional[2]);
        // A number too large for 32 bits falls back to 1080 instead of being truncated: 4294967297
        // would otherwise become 1.
        arguments.height_limit = limit && *limit <= UINT32_MAX ? static_cast<std::uint32_t>(*limit) : 1080;
    }
    return arguments;
}

void arm_fullscreen_measurement() {
    arm_frame_interval_sampling(true);
    arm_player_stats_snapshot(true);
    redraw_counting = true;
}

void reset_cadence_measurement() {
    (void)take_frame_interval_samples();
    window_redraws = 0;
    swap_time_total_ns = 0;
    swap_count = 0;
}

CadenceFigures read_cadence_figures() {
    FrameIntervalSamples samples = take_frame_interval_samples();
    CadenceFigures figures;
    figures.gaps_ms = std::move(samples.intervals_ms);
    figures.render_ms = std::move(samples.work_ms);
    figures.redraws = window_redraws.load();
    // exchange reads and clears in one atomic step, so time added by a swap in between is not
    // lost. The redraw count is only read; the next reset clears it.
    figures.swap_total_ns = swap_time_total_ns.exchange(0);
    figures.swap_count = swap_count.exchange(0);
    return figures;
}

double sample_percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty()) return 0;
    const auto index = static_cast<std::size_t>(std::round(static_cast<double>(sorted.size() - 1) * p));
    return sorted[std::min(index, sorted.size() - 1)];
}

// The figures come by value because they are sorted here; the percentiles and the maximum, read
// from the back, depend on that order.
nlohmann::json video_diag_report(std::string_view phase, double seconds, CadenceFigures figures,
                                 const std::optional<PlayerStatsSnapshot>& start,
                                 const std::optional<PlayerStatsSnapshot>& current) {
    sort_total_order(figures.gaps_ms);
    sort_total_order(figures.render_ms);
    const PlayerStatsSnapshot now = current.value_or(PlayerStatsSnapshot{});
    // Without a start snapshot, the differences are taken against a default-constructed one.
    const PlayerStatsSnapshot before = start.value_or(PlayerStatsSnapshot{});
    // The floor keeps the rates finite when the phase lasted 0 seconds.
    const double rate_seconds = std::max(seconds, 0.001);
    const std::string source = current ? fmt::format("{}x{}", now.width, now.height) : "0x0";
    // 600 gaps over 12 seconds give a video_fps of 50; 30 swaps totalling 60,000,000 ns give a
    // swap_mean_ms of 2. A phase without swaps reports 0 rather than dividing by zero.
    return {
        {"avsync_s", now.avsync},
        {"codec", now.video_codec},
        {"container_fps", now.container_fps},
        {"decoder_drops", now.decoder_drops - before.decoder_drops},
        {"delayed_frames", now.delayed_frames - before.delayed_frames},
        {"estimated_fps", now.estimated_fps},
        {"gap_max_ms", figures.gaps_ms.empty() ? 0.0 : figures.gaps_ms.back()},
        {"gap_p50_ms", sample_percentile(figures.gaps_ms, 0.50)},
        {"gap_p95_ms", sample_percentile(figures.gaps_ms, 0.95)},
        {"gap_p99_ms", sample_percentile(figures.gaps_ms, 0.99)},
        {"hwdec", now.hwdec},
        {"mistimed_frames", now.mistimed_frames - before.mistimed_frames},
        {"phase", phase},
        {"render_p95_ms", sample_percentile(figures.render_ms, 0.95)},
        {"seconds", seconds},
        {"source", source},
        {"swap_mean_ms", figures.swap_count == 0 ? 0.0
                                                 : static_cast<double>(figures.swap_total_ns) /
                                                       static_cast<double>(figures.swap_count) / 1'000'000.0},
        {"video_fps", static_cast<double>(figures.gaps_ms.size()) / rate_seconds},
        {"vo_drops", now.output_drops - before.output_drops},
        {"window_redraws_per_s", static_cast<double>(figures.redraws) / rate_seconds},
    };
}

// The clock is kept by reference and has to outlive this object. The start limit counts from
// construction.
FullscreenSelfTest::FullscreenSelfTest(FullscreenArguments arguments, FullscreenHooks hooks, const Clock& clock)
    : arguments_(std::move(arguments)), hooks_(std::move(hooks)), clock_(clock) {
    phase_start_ = measure_start_ = clock_.now();
}

// Counters, snapshot and start time are renewed together, so rates and differences in the report
// cover the same span.
void FullscreenSelfTest::begin_measurement(Instant now) {
    reset_cadence_measurement();
    start_snapshot_ = read_player_stats_snapshot();
    measure_start_ = now;
}

void FullscreenSelfTest::fail(std::string_view erreur) {
    // The ordered type keeps "erreur" before "message".
    const nlohmann::ordered_json line = {{"erreur", erreur}, {"message", hooks_.error_message()}};
    // The replace handler substitutes invalid UTF-8 in the message; the default handler would
    // throw.
    hooks_.print(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Set before finish, so a later tick returns at once.
    done_ = true;
    hooks_.finish();
}

void FullscreenSelfTest::tick() {
    if (done_) return;
    const Instant now = clock_.now();
    const auto since_phase = now - phase_start_;
    const auto since_measure = now - measure_start_;
    const auto phase_length = std::chrono::seconds(arguments_.seconds);
    // The seconds reported are the time really elapsed since begin_measurement, which can exceed
    // the requested length by the wait for the next tick.
    auto report = [&](std::string_view phase) {
        hooks_.print(compact_json(video_diag_report(phase, seconds_between(measure_start_, now), read_cadence_figures(),
                                                    start_snapshot_, read_player_stats_snapshot())));
    };
    // A video that ended or failed since it started leaves nothing to measure: figures of it would be zeros.
    if (step_ > 0 && !hooks_.loaded()) return fail("lecture arrêtée");
    switch (step_) {
        case 0:
            if (since_phase > kStartLimit) return fail("lecture non démarrée");
            if (hooks_.loaded()) {
                step_ = 1;
                phase_start_ = now;
            }
            return;
        case 1:
            if (std::chrono::duration_cast<std::chrono::seconds>(since_phase) >= kWindowSettle) {
                begin_measurement(now);
                step_ = 2;
            }
            return;
        case 2:
            if (since_measure < phase_length) return;
            // Read before the switch, so the frames of the transition do not enter the window's
            // figures.
            report("fenetre");
            hooks_.set_fullscreen(true);
            phase_start_ = now;
            step_ = 3;
            return;
        case 3:
            if (std::chrono::duration_cast<std::chrono::seconds>(since_phase) < kFullscreenSettle) return;
            // A refused full screen would measure the window again under the full-screen name.
            if (!hooks_.fullscreen()) return fail("plein écran refusé");
            begin_measurement(now);
            step_ = 4;
            return;
        // Step 4, the only value left.
        default:
            if (since_measure < phase_length) return;
            // Checked again because full screen may have been left during the measurement; in that
            // case the error line replaces this phase's report.
            if (!hooks_.fullscreen()) return fail("plein écran refusé");
            report("plein-ecran");
            hooks_.set_fullscreen(false);
            done_ = true;
            hooks_.finish();
            return;
    }
}

}  // namespace brisquelle
