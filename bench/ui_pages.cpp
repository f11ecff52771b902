// The video pages under load, each beside a baseline in the same run, on the software renderer under a private
// X server: scrolling a 500-row list page through 20 screens beside a bare ListView of the same rows; a 500-row
// refill with one row changed beside a model reset; 500 cards to the first frame beside 500 plain delegates.

#include <benchmark/benchmark.h>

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
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;

struct Gui {
    Gui() {
        // The main window brings the engine its module; the pages under test are made in the same engine.
        main_window.emplace();
        engine.emplace();
        auto shown = show_main_window(*engine, *main_window, scene_error);
        if (shown) (*shown)->hide();
    }
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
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

std::vector<VideoItem> rows(int count, int changed = -1) {
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x60, 0x90));
    std::vector<VideoItem> list;
    for (int i = 0; i < count; ++i) {
        VideoItem row;
        row.id = QStringLiteral("v%1").arg(i);
        row.title = QStringLiteral("Vidéo %1%2").arg(i).arg(i == changed ? QStringLiteral(" (modifiée)") : QString());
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
    component.setData("import QtQuick\nimport Brisquelle\nWindow { id: w; visible: true; width: 1000; height: 700;"
                      " color: '#0E1014'; property var model\n" + body + "\n}",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* window = qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    return std::unique_ptr<QQuickWindow>(window);
}

using testing::seconds_until_presented;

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

// Scrolls through 20 screens of 700 and back; reports the mean and the 95th percentile frame time.
void scroll_loop(benchmark::State& state, QQuickWindow& window, QObject* view) {
    // One pass first, so that every row's text has been laid out once.
    for (int screen = 0; screen < 20; ++screen)
        seconds_until_presented(window, [&] { view->setProperty("contentY", screen * 700); });
    std::vector<double> frames;
    int screen = 0;
    for (auto _ : state) {
        const double seconds =
            seconds_until_presented(window, [&] { view->setProperty("contentY", (screen % 20) * 700); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        ++screen;
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["p95_ms"] = frames[frames.size() * 95 / 100] * 1000;
}

void BM_ListPageScroll(benchmark::State& state) {
    VideoItemModel model(rows(500));
    auto window = make_window("VideoListPage { objectName: 'page'; width: 1000; height: 700;"
                              " thumbnail_max_width: 280; videos: w.model }", &model);
    if (!window) return state.SkipWithError("the list page did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("list_view")));
}

void BM_BareListViewScroll(benchmark::State& state) {
    VideoItemModel model(rows(500));
    auto window = make_window("ListView { objectName: 'view'; width: 1000; height: 700; model: w.model\n"
                              " delegate: Item { required property string title; required property string channel;"
                              " width: 980; height: 173.5\n Rectangle { width: 280; height: 157.5; radius: 12;"
                              " color: '#171A20' }\n Text { x: 296; text: parent.title; color: '#F3F5F7' }\n"
                              " Text { x: 296; y: 80; text: parent.channel; color: '#A6ADB9' } } }", &model);
    if (!window) return state.SkipWithError("the list view did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), QStringLiteral("view")));
}

template <bool reset>
void refill(benchmark::State& state) {
    VideoItemModel model(rows(500));
    auto window = make_window("VideoListPage { width: 1000; height: 700; thumbnail_max_width: 280;"
                              " videos: w.model }", &model);
    if (!window) return state.SkipWithError("the list page did not load");
    settle();
    int round = 0;
    for (auto _ : state) {
        std::vector<VideoItem> next = rows(500, round++ % 2 == 0 ? 3 : -1);
        state.SetIterationTime(seconds_until_presented(*window, [&] {
            if (reset) model.replace_rows(std::move(next));
            else model.update_rows(std::move(next));
        }));
    }
}
void BM_ListPageRefillOneChanged(benchmark::State& state) { refill<false>(state); }
void BM_ListPageReset(benchmark::State& state) { refill<true>(state); }

// `delegate` repeated 500 times at grid cells, from creation to the first frame.
void create_loop(benchmark::State& state, const QByteArray& delegate) {
    VideoItemModel model(rows(500));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto window = make_window("Repeater { model: w.model\n" + delegate + " }", &model);
        if (!window) return state.SkipWithError("the cards did not load");
        seconds_until_presented(*window, [] {});
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
void BM_Create500Cards(benchmark::State& state) {
    create_loop(state, "VideoCard { required property int index; required property var model;"
                       " x: (index % 3) * 332; y: Math.floor(index / 3) * 313.75; width: 316; video: model }");
}
void BM_Create500PlainDelegates(benchmark::State& state) {
    create_loop(state, "Rectangle { required property int index; required property string title;"
                       " x: (index % 3) * 332; y: Math.floor(index / 3) * 313.75; width: 316; height: 281.75;"
                       " color: '#171A20'\n Text { y: 190; text: parent.title; color: '#F3F5F7' } }");
}

BENCHMARK(BM_ListPageScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareListViewScroll)->UseManualTime()->Iterations(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageRefillOneChanged)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListPageReset)->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create500Cards)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create500PlainDelegates)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    the_gui.reset();
    benchmark::Shutdown();
    return 0;
}
