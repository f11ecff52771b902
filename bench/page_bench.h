#pragma once
// What the page benchmarks share: one private X server and application on the software renderer, the window's
// QML module brought by a hidden main window, page windows made from QML in that engine, sample rows, and the
// scroll loop with its frame times.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "core/models/row_models.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace brisquelle::bench {

struct PageGui {
    PageGui() {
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

// Made on first use; `run_page_benchmarks` releases it before static destruction, since Qt's windows must go
// while the application is whole.
inline std::unique_ptr<PageGui>& page_gui_slot() {
    static std::unique_ptr<PageGui> gui;
    return gui;
}
inline PageGui& page_gui() {
    auto& gui = page_gui_slot();
    if (!gui) gui = std::make_unique<PageGui>();
    return *gui;
}

// `count` rows with the same thumbnail; row `changed` carries a different title.
inline std::vector<VideoItem> video_rows(int count, int changed = -1) {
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

// A `width`×`height` window made from `body` (inside `Window { id: w … }`), its `model` property set to `model`.
inline std::unique_ptr<QQuickWindow> make_page_window(const QByteArray& body, QObject* model, int width = 1000,
                                                      int height = 700) {
    QQmlComponent component(&*page_gui().engine);
    component.setData("import QtQuick\nimport Brisquelle\nWindow { id: w; visible: true; width: " +
                          QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                          "; color: '#0E1014'; property var model\n" + body + "\n}",
                      QUrl(QStringLiteral("qrc:/bench.qml")));
    auto* window = qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}}));
    return std::unique_ptr<QQuickWindow>(window);
}

inline QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

// How many objects the item tree of `root` holds: items, handlers, attached and helper objects, `root` included.
inline int objects_below(QObject* root) {
    QSet<QObject*> seen;
    std::vector<QObject*> next{root};
    while (!next.empty()) {
        QObject* object = next.back();
        next.pop_back();
        if (seen.contains(object)) continue;
        seen.insert(object);
        for (QObject* child : object->children()) next.push_back(child);
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems()) next.push_back(child);
    }
    return int(seen.size());
}

// Lets a new window load its images and lay itself out before the measure.
inline void settle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Scrolls `view` to `positions` offsets `step` apart and back to the top, round and round: one pass first, so
// that every row has been laid out once, then one presented frame per iteration. Reports the mean frame time
// and its 95th percentile.
inline void scroll_loop(benchmark::State& state, QQuickWindow& window, QObject* view, int positions, int step) {
    if (view == nullptr) return state.SkipWithError("no scroll view");
    for (int i = 0; i < positions; ++i)
        testing::seconds_until_presented(window, [&] { view->setProperty("contentY", i * step); });
    if (view->property("contentY").toInt() != (positions - 1) * step)
        return state.SkipWithError("the view did not scroll");
    std::vector<double> frames;
    int i = 0;
    for (auto _ : state) {
        const double seconds = testing::seconds_until_presented(
            window, [&] { view->setProperty("contentY", (i % positions) * step); });
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        ++i;
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) state.counters["p95_ms"] = frames[frames.size() * 95 / 100] * 1000;
}

// The scroll loop over a window made from `body`, scrolling its item named `view`.
inline void scroll_benchmark(benchmark::State& state, const QByteArray& body, QObject* model, const QString& view,
                             int positions, int step, int width = 1000, int height = 700) {
    auto window = make_page_window(body, model, width, height);
    if (!window) return state.SkipWithError("the window did not load");
    settle();
    scroll_loop(state, *window, named(window->contentItem(), view), positions, step);
}

// Each iteration refills `model` with `rows(round)` until the window has presented the change: in place
// (`update_rows`) or by a reset (`replace_rows`).
template <class Model, class Rows>
void refill_loop(benchmark::State& state, QQuickWindow& window, Model& model, bool reset, Rows rows) {
    int round = 0;
    for (auto _ : state) {
        auto next = rows(round++);
        state.SetIterationTime(testing::seconds_until_presented(window, [&] {
            if (reset) model.replace_rows(std::move(next));
            else model.update_rows(std::move(next));
        }));
    }
}

// The benchmarks' main: the window set-up goes before the exit handlers run.
inline int run_page_benchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    page_gui_slot().reset();
    benchmark::Shutdown();
    return 0;
}

}  // namespace brisquelle::bench
