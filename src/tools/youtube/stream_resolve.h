#pragma once
// The body of the "resolve-{session}" thread: preload the player library, extract the streams, and for a live
// announced a few seconds ahead wait until its addresses answer. Also the curl readiness probe it uses.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/result.h"
#include "tools/process/process_runner.h"
#include "tools/youtube/extraction.h"
#include "base/stream_info.h"
#include "base/stream_quality.h"
#include "base/video_entry.h"

namespace brisquelle {

inline constexpr std::chrono::seconds kAnnouncedStartMaxWait{15};
inline constexpr std::chrono::milliseconds kReadinessProbePeriod{250};
inline constexpr std::uint64_t kReadinessProbeTimeLimitSeconds = 4;

// The curl arguments of one readiness probe (before the runner's certificate arguments).
std::vector<std::string> readiness_probe_arguments(std::string_view url, const std::vector<std::string>& headers);

// True when the address answers 200 or 206 to a one-byte range request within curl's limits. Blocks up to 4 s.
bool probe_stream_ready(const std::string& url, const std::vector<std::string>& headers, const CancelFlag* cancel);

// What `open_video` hands the resolve thread.
struct ResolveRequest {
    VideoEntry entry;  // only its id is used
    StreamQuality quality;
    SharedCancel cancel;  // raised by the UI thread when the session is replaced or closed
    std::uint64_t session = 0;
    std::uint32_t auto_ceiling = 0;
};

struct StreamResolved {
    std::uint64_t session = 0;
    Result<StreamInfo> result;
};

// What the resolve thread reaches outside itself; the defaults are the real services except the player library,
// which the playback layer provides (loading libmpv and releasing the handle at once).
struct ResolveServices {
    std::function<Status()> preload_player_library;
    std::function<Result<StreamInfo>(std::string_view, StreamQuality, std::uint32_t, const CancelFlag*)> extract =
        extract_stream;
    std::function<bool(const std::string&, const std::vector<std::string>&, const CancelFlag*)> probe =
        probe_stream_ready;
    const Clock* clock = &SteadyClock::instance();   // monotonic: the wait's deadline
    std::function<double()> unix_seconds_now = wall_unix_seconds;
    std::function<void(Duration)> sleep = sleep_for;

    static double wall_unix_seconds();
    static void sleep_for(Duration duration);
};

// Runs on the resolve thread; the caller sends the one result it returns over the worker-result channel.
StreamResolved resolve_stream_worker(const ResolveRequest& request, const ResolveServices& services);

}  // namespace brisquelle
