#pragma once
// "--diagnose-fullscreen" inside the running application: the arguments the mode armed, and the self-test's
// 200 ms timer over the application's window and playback. UI thread.

#include <QTimer>

#include <memory>
#include <optional>

#include "diagnostics/fullscreen_self_test.h"

namespace brisquelle {

class App;

// Set once by the mode before the graphical start; read by run_app.
void arm_fullscreen_diagnostic(FullscreenArguments arguments);
const std::optional<FullscreenArguments>& armed_fullscreen_diagnostic();

class FullscreenDiagnosticRun {
public:
    // Opens the video and starts the timer.
    FullscreenDiagnosticRun(App& app, FullscreenArguments arguments);
    // The timer stops first at shutdown.
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
    std::unique_ptr<FullscreenSelfTest> test_;
};

// The run when the mode armed one, else null.
std::unique_ptr<FullscreenDiagnosticRun> start_fullscreen_diagnostic(App& app);

}  // namespace brisquelle
