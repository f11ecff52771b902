#pragma once
// Bringing up the QML main window over a MainWindow: the rendering set-up that must precede the application
// object, then the load and the show. Shared by the graphical start and the in-process window tests. UI thread.

#include <optional>
#include <string>

#include "platform/result.h"

class QQmlApplicationEngine;
class QQuickWindow;

namespace brisquelle {

class MainWindow;

// Before the application object: the basic render loop unless the user chose one (the rendering notifier's
// phases must run on the UI thread), and with `opengl` the request of a desktop OpenGL 3.3 core context.
void prepare_window_rendering(bool opengl);

// Loads the QML main window over `main_window` and applies its native properties, without showing it.
[[nodiscard]] Result<QQuickWindow*> load_main_window(QQmlApplicationEngine& engine, MainWindow& main_window,
                                                     std::optional<std::string>& scene_error);

// Loads the QML main window over `main_window`, applies its native properties and shows it. A scene-graph
// error ends the event loop with status 1 and lands in `scene_error` (the first one wins).
[[nodiscard]] Result<QQuickWindow*> show_main_window(QQmlApplicationEngine& engine, MainWindow& main_window,
                                                     std::optional<std::string>& scene_error);

}  // namespace brisquelle
