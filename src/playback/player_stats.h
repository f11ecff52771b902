#pragma once
// Measuring duties of the playback service: the statistics probe (cadence trace only, every 2 s) and the
// player snapshot for the fullscreen diagnostic (every 500 ms while armed).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "playback/libmpv.h"

namespace brisquelle {

struct PlayerStatsSnapshot {
    std::string hwdec;
    std::string video_codec;
    double width = 0;
    double height = 0;
    double container_fps = 0;
    double estimated_fps = 0;
    double decoder_drops = 0;
    double output_drops = 0;
    double delayed_frames = 0;
    double mistimed_frames = 0;
    double avsync = 0;
};

// Thread-safe. The fullscreen diagnostic arms the snapshot; the service publishes, the diagnostic reads.
void arm_player_stats_snapshot(bool armed);
bool player_stats_snapshot_armed();
std::optional<PlayerStatsSnapshot> read_player_stats_snapshot();
void publish_player_stats_snapshot(const LibMpv& lib, mpv_handle* handle);

// CPU ticks per thread identifier at one instant.
struct CpuSample {
    Instant taken{};
    std::map<std::uint64_t, std::uint64_t> ticks;
};

// One "stat" line of /proc/self/task/N: the sanitised name and user+system ticks, or nothing when malformed.
struct ThreadStat {
    std::string name;
    std::uint64_t ticks = 0;
};
std::optional<ThreadStat> parse_thread_stat(std::string_view line);

// The "samples" entries of the threads present in both samples whose ticks grew, by increasing identifier.
class ThreadCpuSamples {
public:
    ThreadCpuSamples(const CpuSample& previous, const CpuSample& current,
                     const std::map<std::uint64_t, std::string>& names, std::optional<double> ticks_per_second);
    std::optional<nlohmann::ordered_json> next();

private:
    const CpuSample& previous_;
    const std::map<std::uint64_t, std::string>& names_;
    std::map<std::uint64_t, std::uint64_t>::const_iterator cursor_, end_;
    std::optional<double> ticks_per_second_;
};

// Mpv-service thread. The probe of one service: the previous CPU sample lives here.
class StatisticsProbe {
public:
    explicit StatisticsProbe(Instant start) : last_probe_(start) {}
    // Runs when the cadence switch is on and 2 s have passed since the last probe.
    void maybe_run(const LibMpv& lib, mpv_handle* handle, std::uint64_t session, Instant now, const Clock& clock);
    // When maybe_run has work next; none while the cadence switch is off.
    std::optional<Instant> next_run() const;

private:
    void sample_threads(std::uint64_t session, const Clock& clock);

    Instant last_probe_;
    std::optional<CpuSample> previous_;
};

}  // namespace brisquelle
