#pragma once
// What the window benchmarks read of a program they started with Qt's render-loop log on
// (QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true, standard error captured): one line per presented frame.

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "platform/process.h"

namespace brisquelle::bench {

// The frames a piece of the log tells of.
inline int frame_count(const std::string& log) {
    int frames = 0;
    for (const char* line : {"rendered in", "Frame rendered"}) {
        for (auto at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++frames;
    }
    return frames;
}

// Reads the child's log for `duration`, or until its first frame line when `until_frame`; returns what it read.
inline std::string read_log(ChildProcess& child, std::chrono::milliseconds duration, bool until_frame) {
    std::string log;
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline && !(until_frame && frame_count(log) > 0)) {
        pollfd fd{child.stderr_pipe().get(), POLLIN, 0};
        if (::poll(&fd, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fd.fd, buffer, sizeof buffer);
        if (n <= 0) break;
        log.append(buffer, static_cast<size_t>(n));
    }
    return log;
}

}  // namespace brisquelle::bench
