// The QML main window in this process under a private X server, brought up as the graphical start does: real
// libmpv draws on the OpenGL video path into the player surface, and full screen under a window manager.

#include <QApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "core/main_window/gl_video_notifier.h"
#include "core/main_window/main_window.h"
#include "core/main_window/window_view.h"
#include "fixtures/fixtures.h"
#include "playback/player.h"
#include "playback/player_commands.h"
#include "window/event_loop.h"
#include "window/window_properties.h"

namespace brisquelle {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds, at most `bound`.
bool process_until(const std::function<bool()>& done, std::chrono::milliseconds bound = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// The window's pixels as the X server holds them.
QImage screenshot(const testing::Xvfb& x, const QWindow& window, const testing::TempDir& dir) {
    const std::string file = (dir / "shot.png").string();
    const auto shot = testing::run_command(
        {"import", "-display", x.display(), "-window", std::to_string(window.winId()), file}, {}, 20s);
    if (shot.exit_code != 0) return {};
    return QImage(QString::fromStdString(file)).convertToFormat(QImage::Format_RGB32);
}

// One process-wide start of the window on the OpenGL renderer, as the graphical start does it.
class OpenGlMainWindow {
public:
    explicit OpenGlMainWindow(const testing::Xvfb& x) {
        ::setenv("DISPLAY", x.display().c_str(), 1);
        for (const char* name : {"QT_QPA_PLATFORM", "QT_QUICK_BACKEND", "WAYLAND_DISPLAY"}) ::unsetenv(name);
        prepare_window_rendering(true);
        app_.emplace(argc_, argv_);
        event_loop_.emplace();
        engine_.emplace();
        auto shown = show_main_window(*engine_, main_window_, scene_error_);
        if (shown) window_ = *shown;
        else error_ = shown.error().message;
    }
    ~OpenGlMainWindow() {
        engine_.reset();
        event_loop_.reset();
        app_.reset();
    }
    QQuickWindow* window() const { return window_; }
    MainWindow& main_window() { return main_window_; }
    const std::string& error() const { return error_; }
    const std::optional<std::string>& scene_error() const { return scene_error_; }

private:
    int argc_ = 1;
    char name_[16] = "gui_tests";
    char* argv_[2] = {name_, nullptr};
    std::optional<QApplication> app_;
    std::optional<UiEventLoop> event_loop_;
    MainWindow main_window_;
    std::optional<std::string> scene_error_;
    std::optional<QQmlApplicationEngine> engine_;
    QQuickWindow* window_ = nullptr;
    std::string error_;
};

bool near(QRgb pixel, QRgb expected) {
    return std::abs(qRed(pixel) - qRed(expected)) < 40 && std::abs(qGreen(pixel) - qGreen(expected)) < 40 &&
           std::abs(qBlue(pixel) - qBlue(expected)) < 40;
}

TEST(MainWindowGui, OpenGlVideoIsShownUprightInItsColours) {
    testing::Xvfb x;
    testing::TempDir dir;
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    MainWindow& mw = gui.main_window();
    // The small player of a 1320 × 780 window: 400 × 225 at (904, 479), placed by the window's layout.
    mw.set_current_video_title(QStringLiteral("Essai"));
    EXPECT_EQ(mw.video_display_x(), 904.f);
    EXPECT_EQ(mw.video_display_y(), 479.f);
    EXPECT_EQ(mw.video_display_width(), 400.f);
    EXPECT_EQ(mw.video_display_height(), 225.f);
    auto notifier = install_gl_video_notifier(*gui.window(), mw, nullptr);
    ASSERT_TRUE(notifier);

    // The player attaches from its own thread, as the playback service does: the UI thread serves the request
    // in its before-rendering phase meanwhile.
    auto created = std::async(std::launch::async, [slot = notifier->slot]() -> Result<std::unique_ptr<Player>> {
        auto player = create_player(nullptr, PlayerSettings{.mute = true}, OpenGlOutput{slot});
        if (!player) return player;
        // Top half red, bottom half blue: a mirror or a channel swap shows at once.
        const std::string source = "av://lavfi:color=red:s=320x120[a];color=blue:s=320x120[b];[a][b]vstack";
        if (auto sent = send_player_command((*player)->lib(), (*player)->handle(), {"loadfile", source, "replace"});
            !sent) {
            return sent.error();
        }
        return player;
    });
    ASSERT_TRUE(process_until([&] { return created.wait_for(0s) == std::future_status::ready; }));
    auto player = created.get();
    ASSERT_TRUE(player) << player.error().message;
    ASSERT_TRUE((*player)->is_opengl());

    const QPoint top(904 + 200, 479 + 56), bottom(904 + 200, 479 + 169), outside(904 + 200, 479 - 20);
    QImage shot;
    const bool shown = process_until([&] {
        if (mw.video_texture().texture == 0) return false;
        shot = screenshot(x, *gui.window(), dir);
        return !shot.isNull() && near(shot.pixel(top), qRgb(255, 0, 0)) && near(shot.pixel(bottom), qRgb(0, 0, 255));
    });
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shown) << std::hex << "top " << shot.pixel(top) << " bottom " << shot.pixel(bottom);
    EXPECT_EQ(mw.video_texture().width, 400);
    EXPECT_EQ(mw.video_texture().height, 225);
    EXPECT_TRUE(near(shot.pixel(outside), qRgb(0x0E, 0x10, 0x14))) << std::hex << shot.pixel(outside);
    EXPECT_FALSE(gui.scene_error());

    // Dropping the player waits for the UI thread to free its context.
    auto dropped = std::async(std::launch::async, [p = std::move(*player)]() mutable { return p->shut_down(); });
    ASSERT_TRUE(process_until([&] { return dropped.wait_for(0s) == std::future_status::ready; }));
    EXPECT_TRUE(dropped.get());
    notifier->state->release_gl_video_context();
}

std::string net_wm_state(const testing::Xvfb& x, const QWindow& window) {
    return testing::run_command({"xprop", "-display", x.display(), "-id", std::to_string(window.winId()),
                                 "_NET_WM_STATE"}, {}, 10s).out;
}

TEST(MainWindowGui, FullScreenUnderAWindowManagerAndBack) {
    testing::Xvfb x;
    x.start_window_manager();
    OpenGlMainWindow gui(x);
    ASSERT_NE(gui.window(), nullptr) << gui.error();
    QQuickWindow& window = *gui.window();
    ASSERT_TRUE(process_until([&] { return window.isExposed(); }));
    EXPECT_EQ(net_wm_state(x, window).find("_NET_WM_STATE_FULLSCREEN"), std::string::npos);

    set_window_fullscreen(window, true);
    std::string state;
    EXPECT_TRUE(process_until([&] {
        state = net_wm_state(x, window);
        return state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos && window.width() == 1920 &&
               window.height() == 1080;
    })) << state << window.width() << "x" << window.height();

    set_window_fullscreen(window, false);
    EXPECT_TRUE(process_until([&] {
        state = net_wm_state(x, window);
        return state.find("_NET_WM_STATE_FULLSCREEN") == std::string::npos && window.width() == 1320 &&
               window.height() == 780;
    })) << state << window.width() << "x" << window.height();
}

}  // namespace
}  // namespace brisquelle
