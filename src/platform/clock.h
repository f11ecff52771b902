#pragma once
// Clocks that state machines take as parameters, so tests can drive them in virtual time.

#include <chrono>
#include <cstdint>

namespace brisquelle {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// The time from `earlier` to `now`; zero when `now` comes first.
inline Duration since(Instant earlier, Instant now) { return now < earlier ? Duration::zero() : now - earlier; }

// Thread-safe.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

// The process's monotonic clock.
class SteadyClock final : public Clock {
public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    static const SteadyClock& instance() {
        static const SteadyClock clock;
        return clock;
    }
};

// Wall-clock time as Unix seconds and milliseconds (0 before 1970).
struct UnixTime {
    std::int64_t seconds = 0;
    std::uint32_t milliseconds = 0;
};
UnixTime wall_clock_now();

}  // namespace brisquelle
