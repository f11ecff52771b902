#pragma once
// The main window's native properties: title, icon (the product emblem), minimum and first size, full screen.
// UI thread.

#include <QByteArray>
#include <QIcon>

class QWindow;

namespace brisquelle {

inline constexpr int kMinimumWidth = 640, kMinimumHeight = 520;
inline constexpr int kFirstWidth = 1320, kFirstHeight = 780;

// The emblem as an SVG document (64 × 64 view box).
QByteArray product_emblem_svg();
// The emblem rendered once, 64 logical pixels square at `scale`.
QIcon product_emblem_icon(qreal scale);

// Title "Brisquelle", the emblem, the minimum 640 × 520 and, before the first show, the first size on its
// screen. A window that does not fit at 1320 × 780 is placed in the screen's available area; once the window
// manager's frame is known, a frame that would reach out of the area makes the window smaller by it.
void apply_main_window_properties(QWindow& window);

// Enters full screen on the window's screen, or goes back to the state before it; nothing when unchanged.
void set_window_fullscreen(QWindow& window, bool on);

}  // namespace brisquelle
