/*
 * Decides which trace messages are written and puts them on standard error as single stamped
 * lines. Each environment switch is read once and then stays fixed for the life of the process.
 * write_trace_line passes a message through trace_filter_passes, builds the whole line in memory
 * with wall time, elapsed time and thread identity, and hands it to write_stderr_line, whose mutex
 * keeps the lines of different threads from mixing.
 */
#include "base/trace.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/threads.h"

namespace brisquelle {
namespace {

bool read_trace_switch(const char* name) {
    const char* value = std::getenv(name);
    // Exactly "1" turns a switch on; "true", "0" and an empty value leave it off.
    return value != nullptr && std::strcmp(value, "1") == 0;
}

// Function-local statics: each switch is read once, safely against concurrent first use.
bool perf_switch() {
    static const bool on = read_trace_switch("BRISQUELLE_PERF_TRACE");
    return on;
}
bool search_switch() {
    static const bool on = read_trace_switch("BRISQUELLE_SEARCH_TRACE");
    return on;
}

// The size must match the number of entries: a larger one would add empty prefixes at the end, and
// an empty prefix matches every message.
constexpr std::array<std::string_view, 21> kGeneralPrefixes = {
    "perf.",           "thumbnail.",       "resolve.",          "library.",          "ui.begin",
    "ui.play",         "ui.pause",         "ui.close-session",  "ui.stop-session",
    "ui.navigate",     "ui.hide-player",   "ui.reveal-player",  "ui.window-close",
    "player.initialize.", "player.render-context.", "player.option", "player.api.error",
    "player.setup.failed", "player.file-loaded", "player.end-file", "player.command",
};

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

Instant trace_start() {
    static const Instant start = std::chrono::steady_clock::now();
    return start;
}

// The last component of /proc/thread-self's target, read on the thread's first line.
const std::string& os_thread_id_text() {
    // Kept per thread, so the link is read once in each. A target such as "1234/task/1240" gives
    // "1240"; "?" stands for a failed read.
    thread_local const std::string text = [] {
        char target[256];
        const ssize_t length = ::readlink("/proc/thread-self", target, sizeof target - 1);
        if (length <= 0) return std::string("?");
        // readlink writes no terminating null, so the length it returns bounds the text.
        std::string_view path(target, static_cast<std::size_t>(length));
        const auto slash = path.find_last_of('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        return last.empty() ? std::string("?") : std::string(last);
    }();
    return text;
}

std::mutex& stderr_lock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

void write_stderr_line(std::string_view line) {
    // Not stdio: once a library has made stderr line-buffered over its one-byte buffer (PipeWire's logger does
    // when the player tries it), stdio writes the first byte of each text apart from the rest.
    const std::lock_guard guard(stderr_lock());
    const char* data = line.data();
    std::size_t size = line.size();
    // write may take only part of the text: if 60 of 100 bytes go out, the loop sends the other
    // 40. The lock is held throughout, so no other caller's line lands in between.
    while (size > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // the line is lost; callers rely on nothing
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

bool trace_player_enabled() {
    static const bool on = read_trace_switch("BRISQUELLE_PLAYER_TRACE");
    return on;
}

bool trace_cadence_enabled() {
    static const bool on = read_trace_switch("BRISQUELLE_CADENCE_TRACE");
    return on;
}

bool trace_frame_capture_enabled() {
    static const bool on = read_trace_switch("BRISQUELLE_FRAME_CAPTURE");
    return on;
}

bool detail::any_trace_switch() {
    const bool perf = perf_switch();
    const bool search = search_switch();
    const bool player = trace_player_enabled();
    if (perf || player) return true;
    // The frame-capture switch is left out because the filter has no case for it.
    return trace_cadence_enabled() || search;
}

bool trace_filter_passes(const TraceSwitches& switches, std::string_view message) {
    // The player switch lets every message through. The general prefixes below pass whatever the
    // switches say, so this function does not decide whether tracing is on at all.
    if (switches.player) return true;
    if (switches.search && (starts_with(message, "search.") || starts_with(message, "ui.navigate"))) return true;
    if (switches.cadence && starts_with(message, "perf.cadence")) return true;
    for (const auto prefix : kGeneralPrefixes) {
        if (starts_with(message, prefix)) return true;
    }
    return false;
}

void detail::write_trace_line(std::string_view message) {
    const TraceSwitches switches{perf_switch(), search_switch(), trace_player_enabled(), trace_cadence_enabled()};
    if (!trace_filter_passes(switches, message)) return;

    // Taken before the second clock reading, so the first line written counts from about +0ms;
    // elapsed time runs from that line, not from program start.
    const Instant start = trace_start();
    const auto since = std::chrono::steady_clock::now() - start;
    const auto elapsed_ms =
        since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    const UnixTime wall = wall_clock_now();
    const ThreadIdentity& thread = current_thread_identity();

    fmt::memory_buffer line;
    fmt::format_to(std::back_inserter(line), "[brisquelle {}.{:03} +{}ms pid={} tid={} ThreadId({}) {}] {}\n",
                   wall.seconds, wall.milliseconds, elapsed_ms, ::getpid(), os_thread_id_text(), thread.number,
                   thread.name, message);
    // The line goes out as one text with its line feed included, since write_stderr_line adds
    // none.
    write_stderr_line(std::string_view(line.data(), line.size()));
}

}  // namespace brisquelle
