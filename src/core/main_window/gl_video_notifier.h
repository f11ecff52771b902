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
// render with OpenGL, when its scene graph renders on its own thread (a user-set threaded render loop; the
// phases write `main_window`), or when it already has the path installed.
std::optional<GlVideoNotifier> install_gl_video_notifier(QQuickWindow& window, MainWindow& main_window,
                                                         std::function<void(std::chrono::nanoseconds)> frame_rendered);

// The end of the run on the OpenGL path, while the window still has its surface (its close request, or the
// end of the event loop) and before the playback service is joined: with the window's context made current,
// frees the render context, the video target and the function table; then answers every waiting and later
// attach with an error. A player dropped afterwards finds its context gone and does not wait for a rendering
// phase that can no longer come. `window` may be null or already without its scene graph (the context cannot
// be made current on a destroyed surface: its teardown is then left to the scene graph). Call once.
void release_gl_video_before_service_join(QQuickWindow* window, GlVideoState& state);

}  // namespace brisquelle
