#pragma once
// The playback state of the current video and the cache of its last resolved stream.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/stream_info.h"
#include "base/stream_quality.h"
#include "base/video_entry.h"
#include "platform/clock.h"
#include "tools/process/process_runner.h"

namespace brisquelle {

// Windows file-time units (100 ns since 1601) of the Unix epoch, and per second.
inline constexpr std::int64_t kFileTimeUnixEpoch = 116'444'736'000'000'000;
inline constexpr std::int64_t kFileTimePerSecond = 10'000'000;

// The last resolved stream, kept for a reopening of the same video within five minutes.
struct StreamCacheEntry {
    StreamInfo stream;
    std::string video_id;
    StreamQuality quality;
    std::uint32_t auto_limit = 0;
    Instant stored_at{};
    std::optional<std::int64_t> expiry;  // file-time units; absent: the addresses announce none
};

// Unix seconds → file-time units; nothing when the product or the sum leaves the 64-bit range.
std::optional<std::int64_t> unix_seconds_to_file_time(std::int64_t seconds);

// The "expire" query parameter (whole Unix seconds) of an address; nothing when absent or not a number.
std::optional<std::int64_t> address_expire_seconds(const std::string& address);

// The expiry of a stream: known only when the video address announces one and the audio address is absent or
// announces one too; the earlier of the two. An announced value whose file time overflows counts as unknown.
std::optional<std::int64_t> stream_expiry(const StreamInfo& stream);

// A cached stream serves only the same video, quality and ceiling, while younger than 300 s on the monotonic
// clock and while its addresses stay valid for 60 s more on the wall clock.
bool cache_serves(const StreamCacheEntry& cache, const VideoEntry& entry, StreamQuality quality,
                  std::uint32_t auto_limit, Instant now, std::int64_t wall_file_time);

// UI thread. The playback state of the current video.
struct PlaybackState {
    std::optional<StreamCacheEntry> stream_cache;
    std::optional<VideoEntry> current_video;
    StreamQuality requested_quality = StreamQuality::automatic();
    Instant opened_at{};
    std::optional<Instant> buffering_since;
    SharedCancel cancel = std::make_shared<CancelFlag>(false);
    std::uint64_t session = 0;
    double start_position = 0;
    std::uint32_t auto_limit = 720;
    std::uint32_t selected_height = 0;
    std::uint32_t player_errors = 0;
    bool paused = false;
    bool loaded = false;
    bool stopped = false;
    bool from_cache = false;
    bool first_frame_seen = false;
    // The session's stream stopped coming here (seconds): Lecture plays on from this place.
    std::optional<double> interrupted_at;
};

}  // namespace brisquelle
