#pragma once
// The engine section of the settings page: its three operations (check, install, roll back), the engine worker's
// reports, state.json read again each time the page is shown, and the worker's first step, which waits for the
// first tick (itself after the window's first frame).
// UI thread.
//
// Start-up: built with the worker right after the window, then wire_callbacks(). Tick: begin() at the first tick,
// tick() last. Shutdown: released last, after the window's callbacks that could still reach it.

#include <functional>
#include <memory>

#include "tools/engine/engine_updater.h"

namespace brisquelle {

class MainWindow;

class EngineController {
public:
    EngineController(MainWindow& window, std::function<bool()> guard, std::unique_ptr<EngineUpdater> updater)
        : window_(window), guard_(std::move(guard)), updater_(std::move(updater)) {}

    void wire_callbacks();
    // The first call lets the held worker begin; later calls do nothing.
    void begin() {
        if (begun_) return;
        begun_ = true;
        updater_->begin();
    }
    // At most one report of the worker into the section.
    void tick();

private:
    void start_operation(EngineCommand command);
    void show_status(const EngineStatus& status);

    MainWindow& window_;
    std::function<bool()> guard_;
    std::unique_ptr<EngineUpdater> updater_;
    bool begun_ = false;
};

}  // namespace brisquelle
