// What the main window's QML builds before its first frame, on the software renderer under a private X server:
// the time to build it in this process (a new engine, the component and all its objects) beside a bare window of
// the same kind, then its census: per component area (the chain of component files from the window down, three
// deep), the objects it made, its items and how many of them the first frame does not show (not visible), and the
// area's share of the build time in proportion to its objects. And the start of the run itself on a library with
// a history of eight videos: from the making of the application to the first frame that shows the home page's
// resume tiles, with ordinary titles beside the same history whose newest title is 10 MB long, as outside text of
// that length once reached the library. Each start runs in a process of its own, with data folders of its own
// holding a copy of the library; the start cases run twelve times, interleaved at random, and are reported by their
// medians.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "baseline/bare_window_qml.h"
#include "bench_flags.h"
#include "core/app.h"
#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "library/database.h"
#include "library/history.h"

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

constexpr int kHistoryRows = 8;
constexpr const char* kStartLibraryVariable = "BRISQUELLE_BENCH_START_LIBRARY";

// A library whose history holds kHistoryRows videos, the newest titled `newest_title`; made once per case.
std::filesystem::path history_library(const std::string& newest_title) {
    static testing::TempDir folder;
    const std::filesystem::path file = folder / fmt::format("library-{}.sqlite", newest_title.size());
    if (std::filesystem::exists(file)) return file;
    auto db = open_library(file);
    if (!db) return {};
    for (int i = 0; i < kHistoryRows; ++i) {
        const bool newest = i == kHistoryRows - 1;
        const VideoEntry entry{.id = fmt::format("vid{:08}", i),
                               .title = newest ? newest_title : fmt::format("Vidéo {}", i),
                               .channel = fmt::format("Chaîne {}", i), .duration = "4:05", .views = "1 234 vues"};
        if (!record_history_view(*db, entry)) return {};
    }
    return file;
}

// One start, in a process of its own (the child of start_ms), so that nothing a start before it left in the
// process's caches helps it: from the making of the application to the first frame presented once the home page
// holds its resume tiles, on the software renderer under a private X server made before the clock starts. Prints
// the milliseconds; returns the exit status.
int start_child(const std::filesystem::path& library) {
    testing::TempDir data;
    std::error_code failure;
    std::filesystem::create_directories(data / "roaming" / "Brisquelle", failure);
    const std::filesystem::path copy = data / "roaming" / "Brisquelle" / kLibraryFileName;
    std::filesystem::copy_file(library, copy, failure);
    if (failure) return 2;
    // On the disk before the clock starts, as a library is when the program starts: otherwise the first write
    // of the run waits for the copy's pages.
    const int fd = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) return 2;
    ::close(fd);
    ::setenv("APPDATA", (data / "roaming").c_str(), 1);
    ::setenv("LOCALAPPDATA", (data / "local").c_str(), 1);
    testing::Xvfb x;
    QElapsedTimer timer;
    timer.start();
    testing::GuiSession session(x, false, testing::QuickBackend::Software, "bench");
    AppConfig config;
    config.search = [](const std::string&, std::uint64_t, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
        return Error{"hors ligne"};
    };
    App app(std::move(config));
    if (!app.start()) return 3;
    app.window()->show();
    while (app.main_window().home_resume_list()->count() != kHistoryRows) {
        if (timer.elapsed() > 120'000) return 4;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    testing::seconds_until_presented(*app.window(), [] {});
    std::printf("%.3f\n", timer.nsecsElapsed() / 1e6);
    app.shutdown();
    return 0;
}

// The milliseconds of one start on a copy of `library`; -1 when the run did not get to its resume tiles.
double start_ms(const std::filesystem::path& library) {
    const testing::CommandResult child =
        testing::run_command({std::filesystem::read_symlink("/proc/self/exe").string()},
                             {std::string(kStartLibraryVariable) + "=" + library.string()}, std::chrono::minutes(3));
    if (child.exit_code != 0) return -1;
    return std::strtod(child.out.c_str(), nullptr);
}

void start_loop(benchmark::State& state, const std::string& newest_title) {
    const std::filesystem::path library = history_library(newest_title);
    if (library.empty()) return state.SkipWithError("the library could not be written");
    for (auto _ : state) {
        const double ms = start_ms(library);
        if (ms < 0) return state.SkipWithError("the run did not show its resume tiles");
        state.SetIterationTime(ms / 1000);
    }
}

std::string ten_megabyte_title() {
    std::string title;
    while (title.size() < 10'000'000) title += "Un titre sans fin ";
    return title;
}

void BM_StartOrdinaryHistory(benchmark::State& state) { start_loop(state, "Vidéo récente"); }
void BM_StartHistoryWith10MBTitle(benchmark::State& state) { start_loop(state, ten_megabyte_title()); }
BENCHMARK(BM_StartOrdinaryHistory)->UseManualTime()->Iterations(1)->Repetitions(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartHistoryWith10MBTitle)->UseManualTime()->Iterations(1)->Repetitions(12)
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
    if (const char* library = std::getenv(kStartLibraryVariable)) return start_child(library);
    // The repeated cases run in a random order among the others, so that a slow spell of the machine falls on
    // every case alike; their medians are the figures. The command line's own flags come after these and win.
    if (!brisquelle::bench::initialize_with(
            argc, argv, {"--benchmark_enable_random_interleaving=true", "--benchmark_report_aggregates_only=true"})) {
        return 1;
    }
    gui();
    auto census = std::make_unique<Census>();
    register_census(*census);
    benchmark::RunSpecifiedBenchmarks();
    census.reset();
    gui_slot().reset();
    benchmark::Shutdown();
    return 0;
}
