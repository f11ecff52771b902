#pragma once
// The swap interval that the driver applies to the window's drawable. Qt's context format only repeats the
// interval that was asked for, so a driver that refuses vertical sync is seen through the context library
// itself: GLX's drawable query (or the Mesa extension's getter), or the interval range of the EGL configuration.

#include <optional>

class QOpenGLContext;

namespace brisquelle {

// The interval in effect, or nothing when the context library cannot tell (no swap-control extension, a
// lookup that fails, neither GLX nor EGL). UI thread, with `context` current on the window.
std::optional<int> read_swap_interval(QOpenGLContext& context);

}  // namespace brisquelle
