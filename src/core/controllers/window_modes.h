#pragma once
// The player's place in the window, which several controllers change: cinema mode (the window full screen), the
// watch page shown again over the page under it, the keyboard focus on the player. UI thread.

class QQuickWindow;

namespace brisquelle {

class MainWindow;

// Cinema mode on (only while the player shows and the settings are closed) or off; the player takes the focus.
void set_cinema_mode(MainWindow& window, QQuickWindow* quick_window, bool on);
// The watch page again, when a video is current: the settings close ("Lecture" becomes the page if they were
// open) and the player takes the focus; playback goes on unchanged.
void reveal_player(MainWindow& window);
void focus_player(MainWindow& window);

}  // namespace brisquelle
