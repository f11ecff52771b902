#pragma once
// Installs the OpenGL video path in the main window's rendering phases: Qt Quick's scene-graph signals are the
// phases (set-up, before rendering inside external commands, after rendering, teardown). UI thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "playback/gl_video.h"

class QQuickWindow;

namespace brisquelle {

class MainWindow;

struct GlVideoNotifier {
    std::shared_ptr<GlVideoSlot> slot;    // for the playback service and its players
    std::shared_ptr<GlVideoState> state;  // for the status text and the release at the end of the run
};

// Nothing (and the trace "perf.gl.unavailable Unsupported" or "... AlreadySet") when the window does not
// render with OpenGL or already has the path installed.
std::optional<GlVideoNotifier> install_gl_video_notifier(QQuickWindow& window, MainWindow& main_window,
                                                         std::function<void(std::chrono::nanoseconds)> frame_rendered);

}  // namespace brisquelle
