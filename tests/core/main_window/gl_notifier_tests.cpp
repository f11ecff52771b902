// The window's OpenGL video notifier on a real window under a private X server: which windows it refuses, the
// swap interval the driver really applies, the release at the end of the run, and the start-up warning
// collector. Qt's backend and render-loop choices are made once per process: each case runs alone under ctest.

#include <QCoreApplication>
#include <QOpenGLContext>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>

#include <gtest/gtest.h>

#include "core/main_window/gl_video_notifier.h"
#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/bounded_call.h"
#include "fixtures/event_loop_wait.h"
#include "fixtures/fixtures.h"
#include "fixtures/gui/gui_session.h"
#include "playback/playback_messages.h"
#include "playback/playback_service.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "window/measurement_counters.h"
#include "window/swap_interval.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using testing::process_until;

// Any Qt or QML warning fails the test, from whichever thread it comes.
void fail_on_warning(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    ADD_FAILURE() << "Qt: " << message.toStdString();
}

// The main window shown as the graphical start shows it, in the environment the test set before.
class ShownWindow {
public:
    ShownWindow(const testing::Xvfb& x, bool opengl) {
        previous_ = qInstallMessageHandler(fail_on_warning);
        session_.emplace(x, opengl, testing::QuickBackend::AsSet, "gl_notifier");
        engine_.emplace();
        auto shown = show_main_window(*engine_, main_window_, scene_error_);
        if (shown) window_ = *shown;
        else error_ = shown.error().message;
    }
    ~ShownWindow() {
        engine_.reset();
        session_.reset();
        qInstallMessageHandler(previous_);
    }
    QQuickWindow* window() const { return window_; }
    QQmlApplicationEngine& engine() { return *engine_; }
    MainWindow& main_window() { return main_window_; }
    const std::string& error() const { return error_; }

private:
    QtMessageHandler previous_ = nullptr;
    std::optional<testing::GuiSession> session_;
    MainWindow main_window_;
    std::optional<std::string> scene_error_;
    std::optional<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::string error_;
};

// The status text once the rendering set-up phase has run.
std::string status_after_setup(const GlVideoNotifier& notifier) {
    process_until([&] { return !notifier.state->status_text().empty(); });
    return notifier.state->status_text();
}

constexpr std::string_view kRefusedSuffix = " · synchro verticale refusée par le pilote";

bool ends_with(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

TEST(GlVideoNotifier, SoftwareWindowIsRefusedThoughTheProcessAsksForOpenGl) {
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    ::unsetenv("QSG_RENDER_LOOP");
    testing::Xvfb x;
    ShownWindow gui(x, false);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    // The process-wide request still reads OpenGL here; only the window knows it draws in software.
    ASSERT_EQ(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
    EXPECT_FALSE(install_gl_video_notifier(*gui.window(), gui.main_window(), nullptr));
}

TEST(GlVideoNotifier, ThreadedRenderLoopIsRefused) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::setenv("QSG_RENDER_LOOP", "threaded", 1);
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    std::atomic<bool> off_ui_thread{false};
    QThread* ui = QThread::currentThread();
    QObject::connect(gui.window(), &QQuickWindow::beforeRendering, gui.window(),
                     [&] { off_ui_thread = QThread::currentThread() != ui; }, Qt::DirectConnection);
    EXPECT_FALSE(install_gl_video_notifier(*gui.window(), gui.main_window(), nullptr));
    gui.window()->update();
    EXPECT_TRUE(process_until([&] { return off_ui_thread.load(); })) << "the scene graph rendered on the UI thread";
}

TEST(GlVideoNotifier, InstallsOnceOnAnOpenGlWindow) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::unsetenv("QSG_RENDER_LOOP");
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    auto notifier = install_gl_video_notifier(*gui.window(), gui.main_window(), nullptr);
    ASSERT_TRUE(notifier);
    EXPECT_FALSE(install_gl_video_notifier(*gui.window(), gui.main_window(), nullptr));
    const std::string status = status_after_setup(*notifier);
    EXPECT_NE(status.find(" · OpenGL "), std::string::npos) << status;
    EXPECT_FALSE(ends_with(status, kRefusedSuffix)) << status;
    release_gl_video_before_service_join(gui.window(), *notifier->state);
}

// Xvfb's GLX offers no swap-control extension: the driver keeps no interval the request could have set, though
// Qt's format repeats the 1 that was asked for.
TEST(GlVideoNotifier, SwapIntervalIsTheDriversNotTheRequest) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::unsetenv("QSG_RENDER_LOOP");
    ::unsetenv("QT_XCB_GL_INTEGRATION");
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    std::optional<std::optional<int>> read;
    int requested = -1;
    QObject::connect(gui.window(), &QQuickWindow::beforeRendering, gui.window(), [&] {
        QOpenGLContext* context = QOpenGLContext::currentContext();
        if (read || context == nullptr) return;
        ASSERT_NE(context->nativeInterface<QNativeInterface::QGLXContext>(), nullptr);
        requested = context->format().swapInterval();
        read = read_swap_interval(*context);
    }, Qt::DirectConnection);
    gui.window()->update();
    ASSERT_TRUE(process_until([&] { return read.has_value(); }));
    EXPECT_EQ(requested, 1);
    EXPECT_EQ(*read, std::nullopt);
}

// A playback service on the window's OpenGL path, playing `clip` (muted) until the window holds its texture; the
// UI thread serves the attach in its rendering phase meanwhile.
void play_on_the_window(const GlVideoNotifier& notifier, const MainWindow& mw, const fs::path& clip,
                        std::optional<PlaybackServiceHandle>& service) {
    auto spawned = spawn_playback_service(SoftwareRenderMode{}, notifier.slot);
    ASSERT_TRUE(spawned) << spawned.error().message;
    service.emplace(std::move(*spawned));
    StreamInfo stream;
    stream.video_url = clip.string();
    stream.qualities = {"Auto"};
    ASSERT_TRUE(service->send(request::Open{stream, 1, 0, 0, true, false, 30}));
    std::optional<std::string> failure;
    ASSERT_TRUE(process_until([&] {
        while (auto event = service->poll_event()) {
            if (auto* error = std::get_if<event::Error>(&*event)) failure = error->message;
        }
        return failure || mw.video_texture().texture != 0;
    }));
    ASSERT_FALSE(failure) << *failure;
}

// The end of the run as the application does it: the UI thread releases the video state, then drops the
// service handle, which joins the service; the service's player drop must not wait for a rendering phase. The
// window keeps no name of the texture that went.
TEST(GlVideoNotifier, ReleaseBeforeTheServiceJoinLetsThePlayerGoAtOnce) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::unsetenv("QSG_RENDER_LOOP");
    testing::TempDir dir;
    const fs::path clip = testing::make_clip(dir.path(), {320, 240, 30, 3.0, false, "mp4"});
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    MainWindow& mw = gui.main_window();
    mw.set_player_visible(true);
    mw.set_video_display_width(320);
    mw.set_video_display_height(240);
    auto notifier = install_gl_video_notifier(*gui.window(), mw, nullptr);
    ASSERT_TRUE(notifier);
    // The player's waits on a clock that stands still: a wait that nothing answers never ends.
    testing::ManualClock still;
    notifier->slot->clock = &still;

    std::optional<PlaybackServiceHandle> service;
    ASSERT_NO_FATAL_FAILURE(play_on_the_window(*notifier, mw, clip, service));

    release_gl_video_before_service_join(gui.window(), *notifier->state);
    // From here on no event is processed: nothing but the release can have detached the context, and a drop
    // that waited for a rendering phase would not end.
    testing::finish_within(testing::kPromptly, "the playback service's join after the release",
                           [&] { service.reset(); });

    // A player that starts during the shutdown is refused at once instead of waiting for an attach.
    std::string refusal = "created";
    testing::finish_within(testing::kPromptly, "a player's start during the shutdown", [&] {
        auto late = create_player(nullptr, PlayerSettings{.mute = true}, OpenGlOutput{notifier->slot});
        if (!late) refusal = late.error().message;
    });
    EXPECT_EQ(refusal, "Le moteur graphique n'expose pas OpenGL.");

    // The texture's name went with its texture: the player surface shows the software frames of a player that
    // falls back, not the deleted texture. A pure red frame fills the surface's centre.
    EXPECT_EQ(mw.video_texture(), VideoTexture{});
    QImage red(320, 180, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    mw.set_video_frame(red);
    std::function<QQuickItem*(QQuickItem*)> find_player = [&](QQuickItem* item) -> QQuickItem* {
        if (item->objectName() == QStringLiteral("player")) return item;
        for (QQuickItem* child : item->childItems()) {
            if (QQuickItem* found = find_player(child)) return found;
        }
        return nullptr;
    };
    QQuickItem* player = find_player(gui.window()->contentItem());
    ASSERT_NE(player, nullptr);
    const QPoint centre = player->mapToScene(QPointF(player->width() / 2, player->height() / 2)).toPoint();
    QImage shown;
    EXPECT_TRUE(process_until([&] {
        shown = gui.window()->grabWindow();
        return !shown.isNull() && shown.pixelColor(centre) == QColor(255, 0, 0);
    })) << (shown.isNull() ? "no picture" : shown.pixelColor(centre).name().toStdString());
}

// The redraw counter of the full-screen diagnostic counts the window's frames, whether libmpv drew a video frame
// in them or not.
TEST(GlVideoNotifier, RedrawCounterCountsTheWindowsFrames) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::unsetenv("QSG_RENDER_LOOP");
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    auto notifier = install_gl_video_notifier(*gui.window(), gui.main_window(), nullptr);
    ASSERT_TRUE(notifier);
    int rendered = 0;
    QObject::connect(gui.window(), &QQuickWindow::afterRendering, gui.window(), [&] { ++rendered; },
                     Qt::DirectConnection);
    window_redraws = 0;
    redraw_counting = true;
    ASSERT_TRUE(process_until([&] {
        gui.window()->update();
        return rendered >= 5;
    }));
    redraw_counting = false;
    EXPECT_EQ(window_redraws.load(), static_cast<std::uint64_t>(rendered));
    release_gl_video_before_service_join(gui.window(), *notifier->state);
}

// Raises one QML warning with the stack below the caller filled with garbage, where a collector left
// connected from the load would find its dead list.
[[gnu::noinline]] void warn_over_scrubbed_stack(QQmlApplicationEngine& engine) {
    volatile unsigned char scrub[64 * 1024];
    for (auto& byte : scrub) byte = 0xA5;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nQtObject { property int n: missingName }", QUrl(QStringLiteral("probe.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_EQ(scrub[0], 0xA5);
}

TEST(WindowView, WarningAfterTheLoadIsHarmless) {
    ::unsetenv("QT_QUICK_BACKEND");
    ::unsetenv("QSG_RENDER_LOOP");
    testing::Xvfb x;
    ShownWindow gui(x, true);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    gui.engine().setOutputWarningsToStandardError(false);
    QStringList seen;
    QObject::connect(&gui.engine(), &QQmlEngine::warnings, &gui.engine(), [&seen](const QList<QQmlError>& list) {
        for (const QQmlError& error : list) seen.append(error.description());
    });
    for (int i = 0; i < 3; ++i) warn_over_scrubbed_stack(gui.engine());
    EXPECT_EQ(seen, QStringList(3, QStringLiteral("ReferenceError: missingName is not defined")));
}

}  // namespace
}  // namespace brisquelle
