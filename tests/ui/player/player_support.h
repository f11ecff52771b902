/*
 * Connects recording lambdas to the window's signals before any player state is set, so tests can
 * compare the order of what was raised as plain strings. Four of the lambdas also write the new
 * mode back to the window, which closes the loop from input to signal to changed state. SetUp then
 * brings up a started, playing video, gives the player keyboard focus and ends with settle(), so a
 * test body starts from empty records. Input helpers act on the window rather than on the player
 * item, so events take the window's own routing.
 */
#pragma once
// The player surface inside the real window with a recorder of the window callbacks it raises, and a stand-in
// for the core's answers that change the window's mode (show or hide the player, cinema on and off). The
// player's click timer and auto-hide run on short intervals.

#include <QKeyEvent>
#include <QTest>

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "window_under_test.h"

namespace brisquelle::testing {

constexpr int kClickMs = 120;
constexpr int kHideMs = 400;

class PlayerInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        MainWindow* m = &w.mw();
        // Copied into the lambdas below, so it may go out of scope when SetUp returns; the copies
        // still append to this fixture's calls. Floats are logged with {:g}, which drops trailing
        // zeros: 10.0f gives "seek 10" and 0.5f gives "seek 0.5".
        auto log = [this](std::string entry) { calls.push_back(std::move(entry)); };
        QObject::connect(m, &MainWindow::pause_toggle, m, [log] { log("pause_toggle"); });
        QObject::connect(m, &MainWindow::seek, m, [log](float s) { log(fmt::format("seek {:g}", s)); });
        QObject::connect(m, &MainWindow::volume_set, m,
                         [log](float v) { log(fmt::format("volume_set {:g}", v)); });
        QObject::connect(m, &MainWindow::mute_changed, m, [log](bool on) { log(fmt::format("mute_changed {}", on)); });
        QObject::connect(m, &MainWindow::speed_changed, m,
                         [log](float f) { log(fmt::format("speed_changed {:g}", f)); });
        QObject::connect(m, &MainWindow::play_up_next, m, [log] { log("play_up_next"); });
        QObject::connect(m, &MainWindow::stop_playback, m, [log] { log("stop_playback"); });
        QObject::connect(m, &MainWindow::back_to_live, m, [log] { log("back_to_live"); });
        QObject::connect(m, &MainWindow::quality_changed, m,
                         [log](const QString& label) { log("quality_changed " + label.toStdString()); });
        QObject::connect(m, &MainWindow::autoplay_toggled, m,
                         [log](bool on) { log(fmt::format("autoplay_toggled {}", on)); });
        QObject::connect(m, &MainWindow::input_trace, m,
                         [log](const QString& t) { log("input_trace " + t.toStdString()); });
        // Kept apart from calls, so pointer changes don't disturb comparisons of the text log.
        QObject::connect(m, &MainWindow::pointer_visibility_changed, m,
                         [this](bool on) { cursor_calls.push_back(on); });
        QObject::connect(m, &MainWindow::cinema_toggle, m, [log, m] {
            // Logged before the mode changes, so anything the change itself raises comes later in
            // calls.
            log("cinema_toggle");
            m->set_cinema_mode(!m->cinema_mode());
        });
        QObject::connect(m, &MainWindow::cinema_leave, m, [log, m] {
            log("cinema_leave");
            m->set_cinema_mode(false);
        });
        QObject::connect(m, &MainWindow::hide_player, m, [log, m] {
            log("hide_player");
            // Cinema mode is left before the player is hidden, so the next show_player doesn't
            // bring it back in cinema mode.
            m->set_cinema_mode(false);
            m->set_player_visible(false);
        });
        QObject::connect(m, &MainWindow::show_player, m, [log, m] {
            log("show_player");
            m->set_player_visible(true);
        });

        // The watch page is made for the first video.
        m->set_current_video_title(QStringLiteral("Une vidéo"));
        player = w.find("player");
        player->setProperty("click_interval", kClickMs);
        player->setProperty("auto_hide_interval", kHideMs);
        // Position 10 of 20 leaves equal room for seeks backward and forward.
        m->set_playback_duration(20);
        m->set_playback_position(10);
        m->set_playback_started(true);
        m->set_playing(true);
        m->set_player_visible(true);
        w.grab();
        // Key events reach the focus item of the window, so activation is awaited before the
        // player takes focus.
        w.window().requestActivate();
        EXPECT_TRUE(process_until([&] { return w.window().isActive(); }));
        player->forceActiveFocus();
        settle();
    }

    // Forgets the callbacks so far and hides the controls.
    void settle() {
        // Lets pending events deliver their callbacks before the records are cleared. The 20 ms
        // are shorter than kClickMs, so this does not wait out a click timer that has just
        // started.
        process_for(std::chrono::milliseconds(20));
        player->setProperty("controls_visible", false);
        player->setProperty("controls_auto_hide", false);
        // Cleared last, so callbacks raised by the two property writes are forgotten too.
        calls.clear();
        cursor_calls.clear();
    }
    bool controls_visible() const { return player->property("controls_visible").toBool(); }
    bool controls_shown() const { return player->property("controls_shown").toBool(); }
    QRectF player_rect() const { return WindowUnderTest::scene_rect(*player); }
    QPoint player_centre() const { return player_rect().center().toPoint(); }

    void click(QPoint at) { QTest::mouseClick(&w.window(), Qt::LeftButton, {}, at); }
    void move(QPoint at) { QTest::mouseMove(&w.window(), at); }
    // A key event with its text as the window system gives it; `repeat` marks auto-repeat.
    void key(QEvent::Type type, int code, const QString& text, bool repeat = false) {
        QKeyEvent event(type, code, Qt::NoModifier, text, repeat);
        // Delivered synchronously: the handlers have run when this returns.
        QCoreApplication::sendEvent(&w.window(), &event);
    }
    void tap(int code, const QString& text) {
        key(QEvent::KeyPress, code, text);
        key(QEvent::KeyRelease, code, text);
    }

    WindowUnderTest w;
    // Belongs to the window's item tree, not to the fixture; set in SetUp once the title has been
    // given.
    QQuickItem* player = nullptr;
    std::vector<std::string> calls;
    std::vector<bool> cursor_calls;
};

}  // namespace brisquelle::testing
