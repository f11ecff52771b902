#pragma once
// The fullscreen cadence self-test: one video opened in the running window, its frame cadence measured in the
// normal window and then in full screen, one JSON line per phase on standard output. The measurement comes from
// the process-wide frame-interval sampler, the window's redraw and swap counters and the player's statistics
// snapshot, all armed by arm_fullscreen_measurement().

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "playback/player_stats.h"

namespace brisquelle {

struct FullscreenArguments {
    std::string video_id = "aqz-KE-bpKQ";
    std::uint64_t seconds = 12;       // per measured phase
    std::uint32_t height_limit = 1080;  // 0 leaves the application's own limit
};

// The words after the mode, by position; "--software" (the renderer's switch, added by the software re-launch or
// by the user) is not one of them. A missing or invalid number keeps its default; one leading "+" is allowed.
FullscreenArguments parse_fullscreen_arguments(std::span<const std::string> words);

// Turns on what the self-test reads: the frame-interval sampler, the redraw counter and the player snapshot.
void arm_fullscreen_measurement();

// Everything one phase report reads besides the player's statistics.
struct CadenceFigures {
    std::vector<double> gaps_ms, render_ms;
    std::uint64_t redraws = 0;
    std::uint64_t swap_total_ns = 0, swap_count = 0;
};
// Empties the samples and sets the redraw and swap counters to 0.
void reset_cadence_measurement();
// The samples so far (the sampler keeps them) and the counters; the swap counters are set to 0 as they are read.
CadenceFigures read_cadence_figures();

// The sample at index round((n − 1) × p), halves away from zero, of ascending samples; 0 without samples.
double sample_percentile(const std::vector<double>& sorted, double p);

// One phase's report: percentiles and rates of `figures`, the statistics now minus those at the phase start.
nlohmann::json video_diag_report(std::string_view phase, double seconds, CadenceFigures figures,
                                 const std::optional<PlayerStatsSnapshot>& start,
                                 const std::optional<PlayerStatsSnapshot>& current);

// The application around the self-test. Every hook runs on the UI thread.
struct FullscreenHooks {
    std::function<bool()> loaded;                 // the current session reported loaded
    std::function<std::string()> error_message;   // the window's error text
    std::function<void(bool)> set_fullscreen;
    std::function<bool()> fullscreen;             // the window really covers its screen
    std::function<void(std::string_view)> print;  // one line on standard output
    std::function<void()> finish;                 // ends the event loop
};

// The self-test's steps: 0 waiting for playback, 1 settling in the window, 2 measuring in the window, 3 settling
// in full screen, 4 measuring in full screen. Every way it ends (two reports, or one error line instead of what
// could not be measured) ends the event loop as a close of the window does. UI thread.
class FullscreenSelfTest {
public:
    FullscreenSelfTest(FullscreenArguments arguments, FullscreenHooks hooks, const Clock& clock);
    // The body of the 200 ms timer.
    void tick();
    int step() const { return step_; }

private:
    void begin_measurement(Instant now);
    // Prints the error line and ends.
    void fail(std::string_view erreur);

    FullscreenArguments arguments_;
    FullscreenHooks hooks_;
    const Clock& clock_;
    Instant phase_start_, measure_start_;
    std::optional<PlayerStatsSnapshot> start_snapshot_;
    int step_ = 0;
    bool done_ = false;
};

}  // namespace brisquelle
