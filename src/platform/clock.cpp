/*
 * Reads the realtime clock and truncates nanoseconds to whole milliseconds; a failed read gives
 * the same zeros as a time before 1970.
 */
#include "platform/clock.h"

#include <ctime>

namespace brisquelle {

UnixTime wall_clock_now() {
    timespec ts{};
    if (clock_gettime(CLOCK_REALTIME, &ts) != 0 || ts.tv_sec < 0) return {};
    return {static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec / 1'000'000)};
}

}  // namespace brisquelle
