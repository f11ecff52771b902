#pragma once
// The window's frame hooks: present tracing from Qt Quick's frame signals, the swap counters of the OpenGL
// path, and the hand-off of an armed framebuffer capture (glReadPixels after the scene on OpenGL, a grab
// of the window on the software renderer).

class QQuickWindow;

namespace brisquelle {

// Connects the hooks to the window for its whole life. UI thread; the window must use the basic render
// loop, so that its frame signals arrive on the UI thread.
void attach_window_frame_hooks(QQuickWindow& window);

}  // namespace brisquelle
