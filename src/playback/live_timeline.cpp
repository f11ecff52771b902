/*
 * Reduces the cached ranges libmpv reports to a single start and end, or to nothing. The reader
 * takes three properties from the player and hands them to a step that needs no player: it walks
 * the ranges, sorts them by start and merges them from left to right. One malformed entry or one
 * gap rejects the whole answer, so callers get no partial window.
 */
#include "playback/live_timeline.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "playback/player_commands.h"

namespace brisquelle {
namespace {

// One below the 64 entries at which the node conversion bounds a list: a list that reaches that
// bound may be incomplete and is refused.
constexpr std::size_t kMaxRanges = 63;
constexpr double kMaxWindow = 3.4028234663852886e38;

std::optional<double> as_number(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

}  // namespace

std::string float_debug(double value) {
    // Handled first, so that ".0" is not appended to "inf" or "NaN".
    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value > 0 ? "inf" : "-inf");
    std::string text = mpv_number_text(value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string live_timeline_debug(const LiveTimeline& window) {
    return fmt::format("Window {{ start: {}, end: {} }}", float_debug(window.start), float_debug(window.end));
}

std::optional<std::pair<double, double>> next_seekable_range(nlohmann::json::const_iterator& cursor,
                                                             nlohmann::json::const_iterator end, bool& bad) {
    // A normal end leaves `bad` untouched, which is how the caller tells it from a bad entry;
    // `bad` must start out false.
    if (cursor == end) return std::nullopt;
    const nlohmann::json& entry = *cursor++;
    if (entry.is_object()) {
        auto start = as_number(entry, "start");
        auto stop = as_number(entry, "end");
        if (start && stop && (*start == 0 || (std::isfinite(*start) && *start > 0)) && std::isfinite(*stop) &&
            *start < *stop) {
            return std::pair{*start, *stop};
        }
    }
    bad = true;
    return std::nullopt;
}

std::optional<LiveTimeline> live_timeline_from(const nlohmann::json& cache_state, bool seekable, double position) {
    if (!seekable || !cache_state.is_object()) return std::nullopt;
    auto it = cache_state.find("seekable-ranges");
    if (it == cache_state.end() || !it->is_array() || it->empty() || it->size() > kMaxRanges) return std::nullopt;
    std::vector<std::pair<double, double>> ranges;
    bool bad = false;
    auto cursor = it->cbegin();
    while (auto range = next_seekable_range(cursor, it->cend(), bad)) ranges.push_back(*range);
    // Every entry was valid past this point, so `ranges` is not empty and front() exists.
    if (bad) return std::nullopt;
    std::stable_sort(ranges.begin(), ranges.end(), [](auto& a, auto& b) { return a.first < b.first; });
    LiveTimeline window{ranges.front().first, ranges.front().second};
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        // Ranges that touch are joined: 10-20 and 20-30 give 10-30, while 10-20 and 21-30 give
        // nothing.
        if (ranges[i].first > window.end) return std::nullopt;
        // A range may lie inside an earlier one: after 10-30, 12-18 must not pull the end back to
        // 18.
        window.end = std::max(window.end, ranges[i].second);
    }
    const double span = window.end - window.start;
    if (span < 2 || span > kMaxWindow || position < window.start || position > window.end) return std::nullopt;
    return window;
}

std::optional<LiveTimeline> read_live_timeline(const LibMpv& lib, mpv_handle* handle, const StreamInfo& stream) {
    if (!stream.active_live() || stream.audio_url) return std::nullopt;
    auto cache_state = read_mpv_node_property(lib, handle, "demuxer-cache-state");
    if (!cache_state) return std::nullopt;
    const auto seekable = read_mpv_flag(lib, handle, "seekable");
    // With the fallback of 0, only a window that starts at 0 can still be accepted.
    const double position = read_mpv_double(lib, handle, "time-pos").value_or(0);
    return live_timeline_from(*cache_state, seekable.value_or(false), position);
}

}  // namespace brisquelle
