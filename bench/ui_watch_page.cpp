// The watch page scrolled with 24 up-next rows beside a bare Flickable of 24 rectangles at the same pitch and
// content height, in the same run, on the software renderer under a private X server.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "core/models/row_models.h"
#include "fixtures/fixtures.h"
#include "window/event_loop.h"

namespace {

using namespace brisquelle;

struct Gui {
    Gui() {
        ::setenv("DISPLAY", x.display().c_str(), 1);
        ::setenv("QT_QUICK_BACKEND", "software", 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        prepare_window_rendering(false);
        app.emplace(argc, argv);
        loop.emplace();
        // The main window brings the engine its module; the pages under test are made in the same engine.
        main_window.emplace();
        engine.emplace();
        auto shown = show_main_window(*engine, *main_window, scene_error);
        if (shown) (*shown)->hide();
    }
    testing::Xvfb x;
    testing::TempDir runtime;
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    std::optional<QApplication> app;
    std::optional<UiEventLoop> loop;
    std::optional<MainWindow> main_window;
    std::optional<QQmlApplicationEngine> engine;
    std::optional<std::string> scene_error;
};

// Made on first use, torn down by main() before static destruction (Qt's windows must go while the application
// is whole).
std::unique_ptr<Gui> the_gui;
Gui& gui() {
    if (!the_gui) the_gui = std::make_unique<Gui>();
    return *the_gui;
}

std::vector<VideoItem> rows(int count) {
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x60, 0x90));
    std::vector<VideoItem> list;
    for (int i = 0; i < count; ++i) {
        VideoItem row;
        row.id = QStringLiteral("v%1").arg(i);
        row.title = QStringLiteral("Vidéo %1").arg(i);
        row.channel = QStringLiteral("Chaîne %1").arg(i);
        row.initial = QStringLiteral("C");
        row.views = QStringLiteral("%1 vues").arg(i);
        row.duration = QStringLiteral("4:05");
        row.thumbnail = picture;
        row.avatar_color = QColor(0x80, 0x40, 0x40);
        list.push_back(row);
    }
    return list;
}

// A window made from `body` (inside `Window { id: w … }`), its `model` property set to `model`.
std::unique_ptr<QQuickWindow> make_window(const QByteArray& body, QObject* model) {
    QQmlComponent component(&*gui().engine);
    component.setData("import QtQuick\nimport Brisquelle\nWindow { id: w; visible: true; width: 1320; height: 724;"
                      " color: '#0E1014'; property var model\n" + body + "\n}",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* window = qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    return std::unique_ptr<QQuickWindow>(window);
}

// Runs `change` and returns the seconds until the next frame has been presented.
template <class Change>
double until_presented(QQuickWindow& window, Change change) {
    bool presented = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { presented = true; });
    const auto start = std::chrono::steady_clock::now();
    change();
    window.contentItem()->update();
    const auto deadline = start + std::chrono::seconds(5);
    while (!presented && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    QObject::disconnect(connection);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Steps through the whole content (2548 px in a 724-px view) 150 px at a time and back to the top; reports the
// mean and the 95th percentile frame time.
void scroll_loop(benchmark::State& state, QQuickWindow& window, QObject* view) {
    constexpr int kSteps = 13;
    // One pass first, so that every row's text has been laid out once.
    for (int step = 0; step < kSteps; ++step)
        until_presented(window, [&] { view->setProperty("contentY", step * 150); });
    std::vector<double> frames;
    int screen = 0;
    for (auto _ : state) {
        const double seconds = until_presented(window, [&] { view->setProperty("contentY", (screen % kSteps) * 150); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        ++screen;
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["p95_ms"] = frames[frames.size() * 95 / 100] * 1000;
}

void BM_WatchPageScroll(benchmark::State& state) {
    VideoItemModel model(rows(24));
    auto window = make_window("WatchPage { width: 1320; height: 724; title: 'Concert au parc'; channel: 'Nom';"
                              " views: '1 234 vues'; date: '12/03/2024'; description: 'Une soirée de musique.';"
                              " channel_initial: 'N'; suggestions: w.model }", &model);
    if (!window) return state.SkipWithError("the watch page did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("watch_view")));
}

void BM_BareFlickableScroll(benchmark::State& state) {
    VideoItemModel model(rows(24));
    auto window = make_window("Flickable { objectName: 'view'; width: 1320; height: 724; contentHeight: 2548\n"
                              " Repeater { model: 24\n Rectangle { required property int index; x: 900;"
                              " y: 68 + 102 * index; width: 396; height: 94; color: '#171A20' } } }", &model);
    if (!window) return state.SkipWithError("the flickable did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("view")));
}

BENCHMARK(BM_WatchPageScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFlickableScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_gui.reset();
    benchmark::Shutdown();
    return 0;
}
