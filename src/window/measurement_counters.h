#pragma once
// Process-wide measurement counters, read and reset by the diagnostics. Thread-safe (atomics).

#include <atomic>
#include <cstdint>

namespace brisquelle {

// Successful buffer swaps of the OpenGL window and their summed duration (end of the scene's rendering to
// the frame-swapped signal).
inline std::atomic<std::uint64_t> swap_time_total_ns{0};
inline std::atomic<std::uint64_t> swap_count{0};

// Frames the OpenGL window rendered (its after-rendering phase, video or not), counted only while the
// fullscreen self-test measures.
inline std::atomic<bool> redraw_counting{false};
inline std::atomic<std::uint64_t> window_redraws{0};
inline void count_window_redraw() {
    if (redraw_counting.load(std::memory_order_relaxed)) window_redraws.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace brisquelle
