/*
 * Keeps full screen, the settings, the player's visibility and the keyboard focus in step when the
 * player's place changes.
 */
#include "core/controllers/window_modes.h"

#include <QQuickItem>
#include <QQuickWindow>

#include "base/trace.h"
#include "core/main_window/main_window.h"
#include "window/window_properties.h"

namespace brisquelle {

void set_cinema_mode(MainWindow& window, QQuickWindow* quick_window, bool on) {
    // Only entering is refused; leaving always goes through, so full screen can end even after the
    // player was hidden.
    if (on && (!window.player_visible() || window.settings_open())) return;
    if (quick_window) set_window_fullscreen(*quick_window, on);
    window.set_cinema_mode(on);
    focus_player(window);
}

void reveal_player(MainWindow& window) {
    if (window.current_video_title().isEmpty()) return;
    trace_line("ui.reveal-player playback=unchanged");
    // Must read the settings state before the next line clears it.
    if (window.settings_open()) window.set_current_page(Page::Watch);
    window.set_settings_open(false);
    window.set_player_visible(true);
    focus_player(window);
}

void focus_player(MainWindow& window) {
    // The cast gives null for a missing or non-visual item, and the focus then stays where it is.
    if (auto* item = qobject_cast<QQuickItem*>(window.player_item())) item->forceActiveFocus();
}

}  // namespace brisquelle
