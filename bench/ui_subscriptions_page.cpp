// The subscriptions page under load, each beside a baseline in the same run, on the software renderer under a
// private X server: scrolling 67 latest tiles beside a bare Repeater of 67 rectangles at the same grid cells;
// a 60-row latest list refilled in place (one row changed) beside a model reset with the same rows.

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
        // The main window brings the engine its module; the page under test is made in the same engine.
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

// Torn down by main() before static destruction (Qt's windows must go while the application is whole).
std::unique_ptr<Gui> the_gui;
Gui& gui() {
    if (!the_gui) the_gui = std::make_unique<Gui>();
    return *the_gui;
}

std::vector<ResumeItem> latest_rows(int count, int changed = -1) {
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x60, 0x90));
    std::vector<ResumeItem> list;
    for (int i = 0; i < count; ++i) {
        ResumeItem row;
        row.video.id = QStringLiteral("v%1").arg(i);
        row.video.title = QStringLiteral("Vidéo %1%2").arg(i).arg(i == changed ? QStringLiteral(" (modifiée)") : QString());
        row.video.channel = QStringLiteral("Chaîne %1").arg(i % 7);
        row.video.initial = QStringLiteral("C");
        row.video.views = QStringLiteral("%1 vues").arg(i);
        row.video.duration = QStringLiteral("4:05");
        row.video.thumbnail = picture;
        row.video.avatar_color = QColor(0x80, 0x40, 0x40);
        row.date_label = QStringLiteral("%1/11/2026").arg(i % 20 + 10);
        row.is_new = i % 3 == 0;
        list.push_back(row);
    }
    return list;
}

// A window made from `body` (inside `Window { id: w … }`), its `model` property set to `model`.
std::unique_ptr<QQuickWindow> make_window(const QByteArray& body, QObject* model) {
    QQmlComponent component(&*gui().engine);
    component.setData("import QtQuick\nimport Brisquelle\nWindow { id: w; visible: true; width: 1000; height: 700;"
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

// 67 tiles in three columns are 23 rows of 309.75 from y 248: about 7400 high, ten screens of 700.
constexpr int kScreens = 10;

// Scrolls through the screens and back; reports the mean and the 95th percentile frame time.
void scroll_loop(benchmark::State& state, QQuickWindow& window, QObject* view) {
    if (view == nullptr) return state.SkipWithError("no scroll view");
    for (int screen = 0; screen < kScreens; ++screen)
        until_presented(window, [&] { view->setProperty("contentY", screen * 700); });
    if (view->property("contentY").toInt() != (kScreens - 1) * 700) return state.SkipWithError("the view did not scroll");
    std::vector<double> frames;
    int screen = 0;
    for (auto _ : state) {
        const double seconds =
            until_presented(window, [&] { view->setProperty("contentY", (screen % kScreens) * 700); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        ++screen;
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["p95_ms"] = frames[frames.size() * 95 / 100] * 1000;
}

void BM_SubscriptionsPageScroll67Tiles(benchmark::State& state) {
    ResumeItemModel model(latest_rows(67));
    auto window = make_window("SubscriptionsPage { width: 1000; height: 700; latest_videos: w.model }", &model);
    if (!window) return state.SkipWithError("the subscriptions page did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("subscriptions_view")));
}

void BM_BareRepeaterScroll67Rectangles(benchmark::State& state) {
    ResumeItemModel model(latest_rows(67));
    auto window = make_window("Flickable { objectName: 'view'; width: 1000; height: 700; contentHeight: 7400;"
                              " interactive: false; clip: true\n Repeater { model: w.model\n"
                              " Rectangle { required property int index; x: (index % 3) * 332;"
                              " y: 248 + Math.floor(index / 3) * 309.75; width: 316; height: 281.75;"
                              " color: '#171A20' } } }", &model);
    if (!window) return state.SkipWithError("the bare repeater did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("view")));
}

template <bool reset>
void refill(benchmark::State& state) {
    ResumeItemModel model(latest_rows(60));
    auto window = make_window("SubscriptionsPage { width: 1000; height: 700; latest_videos: w.model }", &model);
    if (!window) return state.SkipWithError("the subscriptions page did not load");
    settle();
    int round = 0;
    for (auto _ : state) {
        std::vector<ResumeItem> next = latest_rows(60, round++ % 2 == 0 ? 3 : -1);
        state.SetIterationTime(until_presented(*window, [&] {
            if (reset) model.replace_rows(std::move(next));
            else model.update_rows(std::move(next));
        }));
    }
}
void BM_Latest60UpdateInPlace(benchmark::State& state) { refill<false>(state); }
void BM_Latest60Reset(benchmark::State& state) { refill<true>(state); }

BENCHMARK(BM_SubscriptionsPageScroll67Tiles)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRepeaterScroll67Rectangles)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latest60UpdateInPlace)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Latest60Reset)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_gui.reset();
    benchmark::Shutdown();
    return 0;
}
