// The player surface on the software renderer under a private X server. Frame time (median and p95 as
// counters) and UI-thread CPU while 1280×720 software frames arrive at 60 Hz with the controls, the settings
// popup and the shades shown (with the position still, then moving as while playing), beside a bare window
// holding only a video surface fed the same frames; and the per-frame OpenGL texture upload of a 1080p frame
// beside memcpy of the same bytes.

#include <benchmark/benchmark.h>

#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QEventLoop>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"

namespace {

using namespace brisquelle;
using Clock = std::chrono::steady_clock;

struct Gui {
    testing::Xvfb x;
    testing::GuiSession session{x, false, testing::QuickBackend::Software, "bench"};
};

Gui& gui() {
    static Gui g;
    return g;
}

QQuickItem* find_item(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = find_item(child, name)) return found;
    }
    return nullptr;
}

double thread_cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Two pictures that differ, so every frame is a new image for the surface; in the software video frame's layout.
QImage frame_picture(int width, int height, int shade) {
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(QColor(shade, 40, 255 - shade));
    return image;
}

// Feeds `set_frame` a new 1280×720 picture every 16.7 ms and records, per frame, the time from the picture
// being set to the window presenting it; reports the median and p95, and the UI thread's CPU share.
// Runs the event loop, sleeping between events, until `done` holds or `bound` has passed.
template <class Done>
void wait_until(Done done, std::chrono::microseconds bound) {
    const auto deadline = Clock::now() + bound;
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return;
        QEventLoop loop;
        QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        poll.start(1);
        loop.exec();
    }
}

// Feeds `set_frame` a new 1280×720 picture every 16.7 ms and records, per frame, the time from the picture
// being set to the window presenting it; reports the median and p95, and the UI thread's CPU share.
template <class SetFrame>
void frames_at_60hz(benchmark::State& state, QQuickWindow& window, SetFrame set_frame) {
    const QImage pictures[2] = {frame_picture(1280, 720, 60), frame_picture(1280, 720, 200)};
    std::vector<double> samples;
    bool presented = false;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&] { presented = true; });
    const double cpu_start = thread_cpu_seconds();
    const auto wall_start = Clock::now();
    auto next_tick = wall_start;
    int n = 0;
    for (auto _ : state) {
        wait_until([&] { return Clock::now() >= next_tick; },
                   std::chrono::duration_cast<std::chrono::microseconds>(next_tick - Clock::now()) +
                       std::chrono::microseconds(1));
        next_tick += std::chrono::microseconds(16667);
        presented = false;
        const auto start = Clock::now();
        set_frame(pictures[n++ % 2]);
        wait_until([&] { return presented; }, std::chrono::seconds(2));
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        samples.push_back(seconds * 1e3);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall_start).count();
    const double cpu = thread_cpu_seconds() - cpu_start;
    QObject::disconnect(connection);
    std::sort(samples.begin(), samples.end());
    if (samples.empty()) return;
    state.counters["median_ms"] = samples[samples.size() / 2];
    state.counters["p95_ms"] = samples[std::min(samples.size() - 1, samples.size() * 95 / 100)];
    state.counters["ui_cpu_pct"] = wall > 0 ? 100 * cpu / wall : 0;
}

struct PlayerUnderBench {
    PlayerUnderBench() {
        auto shown = show_main_window(engine, main_window, scene_error);
        if (!shown) return;
        window = *shown;
        window->resize(1280, 720);
        main_window.set_current_video_title(QStringLiteral("Une vidéo"));
        main_window.set_playback_started(true);
        main_window.set_playing(true);
        main_window.set_playback_duration(600);
        main_window.set_playback_position(120);
        main_window.set_player_visible(true);
        main_window.set_cinema_mode(true);
        // The popup and the controls, title band and bottom shade it holds up.
        if (QQuickItem* player = find_item(window->contentItem(), QStringLiteral("player"))) {
            player->setProperty("settings_open", true);
            player->setProperty("controls_visible", true);
        }
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (Clock::now() < deadline && window->contentItem()->width() != 1280) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    Gui& g = gui();  // the application before the engine
    MainWindow main_window;
    QQmlApplicationEngine engine;
    std::optional<std::string> scene_error;
    QQuickWindow* window = nullptr;
};

PlayerUnderBench& player_window() {
    static PlayerUnderBench p;
    return p;
}

void BM_PlayerWithControlsFrames720p(benchmark::State& state) {
    PlayerUnderBench& p = player_window();
    if (p.window == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    QQuickItem* player = find_item(p.window->contentItem(), QStringLiteral("player"));
    if (player == nullptr || !player->property("controls_shown").toBool()) {
        state.SkipWithError("the player's controls are not shown");
        return;
    }
    frames_at_60hz(state, *p.window, [&](const QImage& image) { p.main_window.set_video_frame(image); });
}

// The same while the clip plays: each frame comes with the position the player reports beside it, as the tick
// hands both on.
void BM_PlayerWithControlsPlaying720p(benchmark::State& state) {
    PlayerUnderBench& p = player_window();
    if (p.window == nullptr) {
        state.SkipWithError("the main window did not load");
        return;
    }
    int frame = 0;
    frames_at_60hz(state, *p.window, [&](const QImage& image) {
        p.main_window.set_playback_position(static_cast<float>(120 + ++frame / 60.0));
        p.main_window.set_video_frame(image);
    });
}

QQuickWindow* bare_surface_window() {
    gui();
    static QQmlApplicationEngine engine;
    static QQuickWindow* window = [] {
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Brisquelle\nWindow { visible: true; width: 1280; height: 720;"
                          " color: '#000000'\n VideoSurface { objectName: 'surface'; anchors.fill: parent } }",
                          QUrl());
        return qobject_cast<QQuickWindow*>(component.create());
    }();
    return window;
}

void BM_BareVideoSurfaceFrames720p(benchmark::State& state) {
    QQuickWindow* window = bare_surface_window();
    QQuickItem* surface = window != nullptr ? find_item(window->contentItem(), QStringLiteral("surface")) : nullptr;
    if (surface == nullptr) {
        state.SkipWithError("the bare window did not load");
        return;
    }
    frames_at_60hz(state, *window, [&](const QImage& image) { surface->setProperty("frame", image); });
}

// What the OpenGL scene graph does with each software frame: its RGBX words, already in the texture's layout,
// uploaded into a texture of its size, waited for.
void BM_GlTextureUpload1080p(benchmark::State& state) {
    gui();
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    QOpenGLFunctions* gl = context.functions();
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    const QImage image = frame_picture(1920, 1080, 90);
    for (auto _ : state) {
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1920, 1080, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
        gl->glFinish();
    }
    gl->glDeleteTextures(1, &texture);
    context.doneCurrent();
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

void BM_Memcpy1080pFrame(benchmark::State& state) {
    const QImage image = frame_picture(1920, 1080, 90);
    std::vector<unsigned char> copy(static_cast<std::size_t>(image.sizeInBytes()));
    for (auto _ : state) {
        std::memcpy(copy.data(), image.constBits(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * image.sizeInBytes());
}

BENCHMARK(BM_PlayerWithControlsFrames720p)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerWithControlsPlaying720p)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareVideoSurfaceFrames720p)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlTextureUpload1080p)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Memcpy1080pFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
