#pragma once
// Process-wide measurement counters, read and reset by the diagnostics. Thread-safe (atomics).

#include <atomic>
#include <cstdint>

namespace brisquelle {

// Successful buffer swaps of the OpenGL window and their summed duration (end of the scene's rendering to
// the frame-swapped signal).
inline std::atomic<std::uint64_t> swap_time_total_ns{0};
inline std::atomic<std::uint64_t> swap_count{0};

}  // namespace brisquelle
