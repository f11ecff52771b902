/*
 * Decides whether the last resolved stream can be played again without a new extraction. The
 * expiry announced in the stream's addresses is read as Unix seconds, reduced to the earlier of
 * video and audio, and converted to file time; cache_serves then weighs it against the wall clock.
 * An expiry that cannot be determined travels as an empty optional and rules out reuse.
 */
#include "core/controllers/playback_state.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

namespace brisquelle {

std::optional<std::int64_t> unix_seconds_to_file_time(std::int64_t seconds) {
    std::int64_t scaled = 0;
    std::int64_t sum = 0;
    if (__builtin_mul_overflow(seconds, kFileTimePerSecond, &scaled)) return std::nullopt;
    if (__builtin_add_overflow(scaled, kFileTimeUnixEpoch, &sum)) return std::nullopt;
    return sum;
}

std::optional<std::int64_t> address_expire_seconds(const std::string& address) {
    const std::size_t question = address.find('?');
    if (question == std::string::npos) return std::nullopt;
    std::string_view query(address);
    query.remove_prefix(question + 1);
    if (const std::size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t equals = pair.find('=');
        // The name has to match in full, and the first match decides: "?a=1&expire=1700000000#t"
        // gives 1700000000, whereas "expire=17x" gives nothing even if a valid pair follows.
        if (equals == std::string_view::npos || pair.substr(0, equals) != "expire") continue;
        const std::string_view value = pair.substr(equals + 1);
        std::int64_t seconds = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), seconds);
        if (ec != std::errc{} || end != value.data() + value.size() || value.empty()) return std::nullopt;
        return seconds;
    }
    return std::nullopt;
}

std::optional<std::int64_t> stream_expiry(const StreamInfo& stream) {
    const auto video = address_expire_seconds(stream.video_url);
    if (!video) return std::nullopt;
    std::int64_t seconds = *video;
    if (stream.audio_url) {
        const auto audio = address_expire_seconds(*stream.audio_url);
        if (!audio) return std::nullopt;
        seconds = std::min(seconds, *audio);
    }
    return unix_seconds_to_file_time(seconds);
}

bool cache_serves(const StreamCacheEntry& cache, const VideoEntry& entry, StreamQuality quality,
                  std::uint32_t auto_limit, Instant now, std::int64_t wall_file_time) {
    if (cache.video_id != entry.id || !(cache.quality == quality) || cache.auto_limit != auto_limit) return false;
    const auto age = since(cache.stored_at, now);
    // Whole seconds are compared, so an entry aged 299.9 s still serves.
    if (std::chrono::duration_cast<std::chrono::seconds>(age).count() >= 300) return false;
    if (!cache.expiry) return false;
    std::int64_t margin = 0;
    if (__builtin_add_overflow(wall_file_time, 60 * kFileTimePerSecond, &margin)) return false;
    // Strictly less: an expiry exactly 60 s away is already refused.
    return margin < *cache.expiry;
}

}  // namespace brisquelle
