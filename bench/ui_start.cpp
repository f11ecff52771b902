// What the main window's QML builds before its first frame, on the software renderer under a private X server:
// the time to build it in this process (a new engine, the component and all its objects) beside a bare window of
// the same kind, then its census: per component area (the chain of component files from the window down, three
// deep), the objects it made, its items and how many of them the first frame does not show (not visible), and the
// area's share of the build time in proportion to its objects.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "baseline/bare_window_qml.h"
#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;

struct Gui {
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
};

// Made on first use and released at the end of main, while the application is whole.
std::unique_ptr<Gui>& gui_slot() {
    static std::unique_ptr<Gui> g;
    return g;
}
Gui& gui() {
    if (!gui_slot()) gui_slot() = std::make_unique<Gui>();
    return *gui_slot();
}

double build_main_window_ms() {
    QElapsedTimer timer;
    timer.start();
    MainWindow main_window;
    QQmlApplicationEngine engine;
    std::optional<std::string> scene_error;
    const bool loaded = load_main_window(engine, main_window, scene_error).ok();
    const double ms = timer.nsecsElapsed() / 1e6;
    return loaded ? ms : -1;
}

double build_bare_window_ms() {
    QElapsedTimer timer;
    timer.start();
    QQmlApplicationEngine engine;
    engine.loadData(QByteArray(kBareWindowQml).replace("visible: true", "visible: false"));
    const double ms = timer.nsecsElapsed() / 1e6;
    return engine.rootObjects().isEmpty() ? -1 : ms;
}

template <double (*build)()>
void BM_Build(benchmark::State& state) {
    gui();
    for (auto _ : state) {
        const double ms = build();
        if (ms < 0) return state.SkipWithError("the window did not load");
        state.SetIterationTime(ms / 1000);
    }
}
BENCHMARK(BM_Build<build_main_window_ms>)->Name("BM_MainWindowBuild")->UseManualTime()->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Build<build_bare_window_ms>)->Name("BM_BareWindowBuild")->UseManualTime()->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// The file name of the component an object was declared in ("" outside QML).
std::string component_of(const QObject* object) {
    const QQmlContext* context = qmlContext(object);
    return context != nullptr ? context->baseUrl().fileName().toStdString() : std::string();
}

struct Tally {
    int objects = 0, items = 0, hidden_items = 0;
};

// Walks the objects from the window, through both their object children and their child items (a view's
// delegates have no object parent); an object whose component differs from its parent's starts a new component
// level of the area path.
void walk(const QObject* object, std::vector<std::string> path, const std::string& parent_component,
          std::map<std::string, Tally>& areas, int& total, std::set<const QObject*>& seen) {
    if (!seen.insert(object).second) return;
    const std::string component = component_of(object);
    if (!component.empty() && component != parent_component) path.push_back(component);
    std::string area;
    for (std::size_t i = 0; i < path.size() && i < 4; ++i) area += (i ? " > " : "") + path[i];
    Tally& tally = areas[area];
    ++tally.objects;
    ++total;
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
        ++tally.items;
        if (!item->isVisible() || item->opacity() == 0) ++tally.hidden_items;
    }
    const std::string inner = component.empty() ? parent_component : component;
    for (const QObject* child : object->children()) walk(child, path, inner, areas, total, seen);
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
        for (const QQuickItem* child : item->childItems()) walk(child, path, inner, areas, total, seen);
    }
}

struct Census {
    MainWindow main_window;
    QQmlApplicationEngine engine;
    std::optional<std::string> scene_error;
};

void register_census(Census& census) {
    auto window = load_main_window(census.engine, census.main_window, census.scene_error);
    if (!window) return;
    (*window)->show();
    // The first frame, so that every binding it needs has settled.
    testing::seconds_until_presented(**window, [] {});
    static std::map<std::string, Tally> areas;
    int total = 0;
    std::set<const QObject*> seen;
    walk(*window, {}, "", areas, total, seen);
    // The window's root item, which holds the content and the popups' overlay.
    walk((*window)->contentItem(), {}, "", areas, total, seen);
    double build_ms = 0;
    for (int i = 0; i < 5; ++i) build_ms += build_main_window_ms() / 5;
    for (const auto& [area, tally] : areas) {
        const Tally t = tally;
        const double share_ms = build_ms * t.objects / total;
        benchmark::RegisterBenchmark(("BM_QmlCensus/" + (area.empty() ? std::string("(window)") : area)).c_str(),
                                     [t, share_ms](benchmark::State& state) {
                                         for (auto _ : state) {
                                         }
                                         state.counters["objects"] = t.objects;
                                         state.counters["items"] = t.items;
                                         state.counters["hidden_items"] = t.hidden_items;
                                         state.counters["share_ms"] = share_ms;
                                     })
            ->Iterations(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    gui();
    auto census = std::make_unique<Census>();
    register_census(*census);
    benchmark::RunSpecifiedBenchmarks();
    census.reset();
    gui_slot().reset();
    benchmark::Shutdown();
    return 0;
}
