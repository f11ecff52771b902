#pragma once
// The player properties the periodic status needs, kept current from libmpv's property-change events
// (observed once per core) rather than read one blocking call at a time.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/result.h"
#include "playback/libmpv.h"

namespace brisquelle {

// The index of each property is its observation's reply identifier.
enum class Observed : std::uint8_t {
    TimePos,
    Duration,
    Pause,
    PausedForCache,
    Mute,
    VideoWidth,
    VideoHeight,
    ContainerFps,
    HwdecCurrent,
    Seekable,
    PartiallySeekable,
    CurrentAo,
};
inline constexpr std::size_t kObservedCount = 12;

// Owned by the player's thread. A property absent (never announced, or announced unavailable) reads as
// nothing, as a failed read does.
class ObservedProperties {
public:
    // Asks libmpv to announce every property above; fails on the first refusal.
    [[nodiscard]] static Status observe(const LibMpv& lib, mpv_handle* handle);

    // Takes one MPV_EVENT_PROPERTY_CHANGE; events of other observers are ignored.
    void apply(std::uint64_t reply_id, const mpv_event_property& change);

    // A non-finite number is absent.
    std::optional<double> number(Observed property) const;
    std::optional<bool> flag(Observed property) const;
    // Cleaned as read_mpv_property_sanitized cleans.
    std::optional<std::string> text(Observed property) const;
    // A video side: absent is 0, else clamped to 0..4294967295 and truncated.
    std::uint32_t size(Observed property) const;
    // How many announcements were taken: a different count means that something changed in between.
    std::uint64_t changes() const { return changes_; }
    // The newest finite number announced, kept once the property became unavailable (libmpv withdraws the
    // position before it reports the end of the file); forget_last_numbers() drops them for the next stream.
    std::optional<double> last_number(Observed property) const;
    void forget_last_numbers() { last_numbers_ = {}; }

private:
    using Value = std::variant<std::monostate, double, bool, std::string>;
    std::array<Value, kObservedCount> values_{};
    std::array<std::optional<double>, kObservedCount> last_numbers_{};
    std::uint64_t changes_ = 0;
};

}  // namespace brisquelle
