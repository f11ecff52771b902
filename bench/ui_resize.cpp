// Frame time of the main window while it is resized across all its width breakpoints, beside a bare Qt Quick
// window holding the same number of items with size bindings, both in this process on the software renderer
// under a private X server.

#include <benchmark/benchmark.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;

// The widths the window crosses, each breakpoint from both sides.
constexpr int widths[] = {640, 719, 720, 759, 760, 791, 792, 1311, 1312, 1320, 1000};

struct Gui {
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
};

// Made on first use, torn down by main() before static destruction (the application must go while Qt's own
// statics are whole).
std::unique_ptr<Gui> the_gui;
Gui& gui() {
    if (!the_gui) the_gui = std::make_unique<Gui>();
    return *the_gui;
}

int count_items(QQuickItem* item) {
    int n = 1;
    for (QQuickItem* child : item->childItems()) n += count_items(child);
    return n;
}

// Resizes `window` and returns the seconds until the frame of the new size has been presented.
double resize_and_present(QQuickWindow& window, int width) {
    bool presented = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] {
        presented = window.contentItem()->width() == width;
    });
    const auto start = std::chrono::steady_clock::now();
    window.resize(width, 780);
    const auto deadline = start + std::chrono::seconds(5);
    while (!presented && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QObject::disconnect(connection);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void resize_loop(benchmark::State& state, QQuickWindow& window) {
    std::size_t next = 0;
    for (auto _ : state) {
        state.SetIterationTime(resize_and_present(window, widths[next]));
        next = (next + 1) % std::size(widths);
    }
}

struct MainWindowUnderBench {
    MainWindowUnderBench() {
        auto shown = show_main_window(engine, main_window, scene_error);
        if (shown) window = *shown;
    }
    Gui& g = gui();  // the application before the engine
    MainWindow main_window;
    QQmlApplicationEngine engine;
    std::optional<std::string> scene_error;
    QQuickWindow* window = nullptr;
};

std::unique_ptr<MainWindowUnderBench> the_main_window;
MainWindowUnderBench& main_window() {
    if (!the_main_window) the_main_window = std::make_unique<MainWindowUnderBench>();
    return *the_main_window;
}

void BM_MainWindowResizeFrame(benchmark::State& state) {
    QQuickWindow* window = main_window().window;
    if (window == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    state.counters["items"] = count_items(window->contentItem());
    resize_loop(state, *window);
}

// A window of `items` rectangles whose geometry binds to the window's width, as many as the main window has.
struct BareWindow {
    explicit BareWindow(int items) {
        QQmlComponent component(&engine);
        component.setData(QByteArray("import QtQuick\nWindow {\n id: w; visible: true; width: 1320; height: 780;"
                                     " color: '#0E1014'\n Repeater { model: ") +
                              QByteArray::number(items - 2) +
                              "\n  Rectangle { x: (index * 7) % w.width; y: (index * 3) % w.height;"
                              " width: w.width / 20; height: 10; color: '#21252D' } } }",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
    }
    QQmlApplicationEngine engine;
    std::unique_ptr<QQuickWindow> window;  // before its engine
};
std::unique_ptr<BareWindow> the_bare_window;

void BM_BareWindowResizeFrame(benchmark::State& state) {
    if (!the_bare_window) {
        the_bare_window = std::make_unique<BareWindow>(count_items(main_window().window->contentItem()));
    }
    QQuickWindow* window = the_bare_window->window.get();
    if (window == nullptr) {
        state.SkipWithError("the bare window did not load");
        return;
    }
    state.counters["items"] = count_items(window->contentItem());
    resize_loop(state, *window);
}

BENCHMARK(BM_MainWindowResizeFrame)->UseManualTime()->Iterations(110)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareWindowResizeFrame)->UseManualTime()->Iterations(110)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_bare_window.reset();
    the_main_window.reset();
    the_gui.reset();
    benchmark::Shutdown();
    return 0;
}
