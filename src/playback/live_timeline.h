#pragma once
// The seekable window of an active live broadcast, from libmpv's demuxer cache state; given only when it is one
// unbroken span of at least 2 s holding the current position.

#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "playback/libmpv.h"
#include "base/stream_info.h"

namespace brisquelle {

struct LiveTimeline {
    double start = 0;
    double end = 0;
    friend bool operator==(const LiveTimeline&, const LiveTimeline&) = default;
};

// "Window { start: 12.0, end: 30.5 }"
std::string live_timeline_debug(const LiveTimeline& window);

// One step over the "seekable-ranges" entries; a bad entry sets `bad` and ends the walk.
std::optional<std::pair<double, double>> next_seekable_range(nlohmann::json::const_iterator& cursor,
                                                             nlohmann::json::const_iterator end, bool& bad);

// The window from the cache state, the "seekable" flag and the position (0 when unreadable).
std::optional<LiveTimeline> live_timeline_from(const nlohmann::json& cache_state, bool seekable, double position);

// Mpv-service thread. Nothing for a stream that is not an active live or that has a separate audio address.
std::optional<LiveTimeline> read_live_timeline(const LibMpv& lib, mpv_handle* handle, const StreamInfo& stream);

// Trace text of a 64-bit float: its number text, always with a decimal point ("12.0", "0.5").
std::string float_debug(double value);

}  // namespace brisquelle
