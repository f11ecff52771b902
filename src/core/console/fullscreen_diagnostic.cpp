/*
 * Runs the full-screen self-test inside the live application. The arguments are stored before the
 * graphical start, and start_fullscreen_diagnostic later builds a run from them, or returns null
 * when none were stored. The run opens the video and gives the test hooks to read playback and
 * window state, switch full screen, print and quit. A 200 ms timer then drives the test through
 * tick.
 */
#include "core/console/fullscreen_diagnostic.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>

#include <cstdio>

#include <fmt/format.h>

#include "core/app.h"

namespace brisquelle {
namespace {

std::optional<FullscreenArguments>& armed() {
    static std::optional<FullscreenArguments> arguments;
    return arguments;
}

}  // namespace

void arm_fullscreen_diagnostic(FullscreenArguments arguments) {
    arm_fullscreen_measurement();
    armed() = std::move(arguments);
}

const std::optional<FullscreenArguments>& armed_fullscreen_diagnostic() { return armed(); }

FullscreenDiagnosticRun::FullscreenDiagnosticRun(App& app, FullscreenArguments arguments) {
    VideoEntry entry;
    // The id is copied, not moved, because the arguments are handed whole to the self-test further
    // down.
    entry.id = arguments.video_id;
    entry.title = "Diagnostic plein écran";
    const std::uint32_t limit = arguments.height_limit;
    app.open_video(std::move(entry), StreamQuality::automatic(), limit, 30.0, false, true);

    // QPointer turns null when the window is destroyed; the full-screen hook and the timer both
    // test it before going on.
    QPointer<QQuickWindow> window = app.window();
    FullscreenHooks hooks;
    // The hooks hold the App by reference, so it has to outlive the ticks that call them.
    hooks.loaded = [&app] { return app.state().loaded; };
    hooks.error_message = [&app] { return app.main_window().error_message().toStdString(); };
    hooks.set_fullscreen = [&app](bool on) { app.set_cinema_mode(on); };
    hooks.fullscreen = [&app, window] {
        // The window manager's answer, not the request: the window holds its screen's whole area.
        return window && app.main_window().cinema_mode() && window->visibility() == QWindow::FullScreen &&
               window->screen() != nullptr && window->geometry() == window->screen()->geometry();
    };
    hooks.print = [](std::string_view line) {
        fmt::print("{}\n", line);
        std::fflush(stdout);
    };
    hooks.finish = [] { QCoreApplication::quit(); };
    test_ = std::make_unique<FullscreenSelfTest>(std::move(arguments), std::move(hooks), SteadyClock::instance());

    QThread* ui = QThread::currentThread();
    timer_.setInterval(200);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, ui, window] {
        if (QThread::currentThread() != ui || window.isNull()) return;
        test_->tick();
    });
    timer_.start();
}

std::unique_ptr<FullscreenDiagnosticRun> start_fullscreen_diagnostic(App& app) {
    if (!armed()) return nullptr;
    // The run gets a copy, so the stored arguments stay armed.
    return std::make_unique<FullscreenDiagnosticRun>(app, *armed());
}

}  // namespace brisquelle
