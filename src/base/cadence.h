#pragma once
// Cadence statistics of the video pipeline (active only with BRISQUELLE_CADENCE_TRACE): samples gathered per
// thread, stage and session in windows of at least two seconds, each closed window written as one trace line.

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace brisquelle {

struct CadenceWindow {
    std::vector<double> gaps;  // milliseconds between consecutive samples, at most kMaxGaps
    std::optional<Instant> last;
    std::uint64_t count = 0;
    std::uint64_t drops = 0;
    double work_sum = 0;  // milliseconds
    double work_max = 0;  // milliseconds
    Instant window_start{};
};

// The windows of one thread. Not thread-safe: each thread keeps its own.
class CadenceTable {
public:
    static constexpr std::size_t kMaxGaps = 4096;

    // Adds one sample taken at `now`; yields the "perf.cadence stage=" line when the sample closes its window.
    std::optional<std::string> record(Instant now, std::string_view stage, std::uint64_t session, Duration work,
                                      bool dropped);

private:
    std::map<std::pair<std::string, std::uint64_t>, CadenceWindow, std::less<>> windows_;
};

// One sample of the calling thread's table, traced when its window closes; nothing at all when the switch is off.
void record_cadence(std::string_view stage, std::uint64_t session, Duration work, bool dropped);

// Clock ticks per second from `getconf CLK_TCK`, probed once; absent when it cannot be had.
std::optional<double> clock_ticks_per_second();
// The parse of getconf's output: trimmed of white space, then wholly a positive finite decimal number.
std::optional<double> parse_clock_ticks(std::string_view output);

// The process-wide frame-interval collector of the video measurement (diagnostics arm it).
struct FrameIntervalSamples {
    std::vector<double> intervals_ms;
    std::vector<double> work_ms;
};
void arm_frame_interval_sampling(bool armed);
void sample_frame_interval(Duration work);
void sample_frame_interval_at(Instant now, Duration work);
FrameIntervalSamples take_frame_interval_samples();

}  // namespace brisquelle
