#pragma once
// The one process-wide trace logger. Silent unless a BRISQUELLE_*_TRACE switch is exactly "1"; a prefix filter on
// the message's dotted key decides which lines reach standard error.

#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace brisquelle {

struct TraceSwitches {
    bool perf = false;
    bool search = false;
    bool player = false;
    bool cadence = false;
};

// The switches as read once from the environment (thread-safe one-time reads).
bool trace_player_enabled();
bool trace_cadence_enabled();
bool trace_frame_capture_enabled();

// Writes `line` (its line end included) to standard error in one system call, under the lock that every writer
// of the program's standard-error lines takes: no other thread's line lands inside it. Never fails, never
// throws; a line the stream refuses is lost.
void write_stderr_line(std::string_view line);

namespace detail {
bool any_trace_switch();
void write_trace_line(std::string_view message);
}  // namespace detail

// True when some switch is on, so that a line could pass. Inline: with every switch off a trace call costs one
// load and one branch.
inline bool trace_may_write() {
    static const bool any = detail::any_trace_switch();
    return any;
}

// Whether a message passes the filter under the given switches.
bool trace_filter_passes(const TraceSwitches& switches, std::string_view message);

// Writes the message with its head when the switches let it pass. Never fails, never blocks on a result.
inline void trace_line(std::string_view message) {
    if (trace_may_write()) detail::write_trace_line(message);
}

// The same for a template: formatted only when a line could be written.
template <class... Args>
void trace_line_fmt(fmt::format_string<Args...> format, Args&&... args) {
    if (!trace_may_write()) return;
    trace_line(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace brisquelle
