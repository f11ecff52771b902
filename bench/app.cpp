// The application run's 16 ms tick with nothing to do (no video, no result, no notice) beside an empty timer
// slot, both called as the timer calls its closure. The run is real: a library in a temporary data folder, the
// workers started, the window built under a private X server, software video output.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

#include "core/app.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "window/event_loop.h"

namespace {

using namespace brisquelle;

struct IdleRun {
    testing::TempDir data;
    testing::Xvfb x;
    int argc = 1;
    char name[12] = "bench_app";
    char* argv[2] = {name, nullptr};
    std::optional<QApplication> qapp;
    std::optional<UiEventLoop> loop;
    std::optional<App> app;

    IdleRun() {
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("APPDATA", (data / "roaming").c_str(), 1);
        ::setenv("LOCALAPPDATA", (data / "local").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", data.path().c_str(), 1);
        ::setenv("BRISQUELLE_VIDEO_OUTPUT", "software", 1);
        prepare_window_rendering(false);
        qapp.emplace(argc, argv);
        loop.emplace();
        app.emplace();
        if (!app->start()) std::abort();
    }
    ~IdleRun() {
        app.reset();
        loop.reset();
        qapp.reset();
    }
};

IdleRun& run() {
    static IdleRun instance;
    return instance;
}

void BM_EmptyTimerSlot(benchmark::State& state) {
    run();
    const std::function<void()> slot = [] {};
    for (auto _ : state) slot();
}
BENCHMARK(BM_EmptyTimerSlot);

void BM_IdleTick(benchmark::State& state) {
    App& app = *run().app;
    const std::function<void()> slot = [&app] { app.tick(); };
    for (auto _ : state) slot();
}
BENCHMARK(BM_IdleTick);

}  // namespace
