// The player's pointer rules in the real window: the click timer and the double click, the click on the
// mini-player, the controls' auto-hide with the cursor in cinema mode, hover kept over the controls bar, and
// the controls held up while paused outside cinema mode. The intervals run on the test's animation clock.

#include <functional>

#include "fixtures/gui/animation_clock.h"
#include "player_support.h"

namespace brisquelle::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

const std::string kPointer = "input_trace player.pointer";

// A single click shows the controls at once and toggles pause one click interval later, once; while the settings
// popup is open it closes the popup instead, and while a stream loads it does nothing more.
TEST_F(PlayerInWindow, SingleClickWaitsForTheClickTimer) {
    MainWindow& m = w.mw();
    struct Case {
        const char* name;
        bool settings_open;
        bool loading;
        Calls after;
    };
    for (const Case& c : {Case{"playing", false, false, {kPointer, "pause_toggle"}},
                          Case{"settings open", true, false, {kPointer}},
                          Case{"loading", false, true, {kPointer}}}) {
        SCOPED_TRACE(c.name);
        m.set_stream_loading(c.loading);
        settle();
        AnimationClock clock;
        player->setProperty("settings_open", c.settings_open);
        click(player_centre() + QPoint(0, -100));
        EXPECT_EQ(calls, Calls{kPointer});
        EXPECT_TRUE(controls_visible());
        EXPECT_TRUE(player->property("click_timer_running").toBool());
        clock.advance_by(milliseconds(kClickMs - 1));
        EXPECT_EQ(calls, Calls{kPointer}) << "not before the interval";
        EXPECT_EQ(player->property("settings_open").toBool(), c.settings_open);
        clock.advance_by(milliseconds(1));
        EXPECT_EQ(calls, c.after);
        EXPECT_FALSE(player->property("click_timer_running").toBool());
        EXPECT_FALSE(player->property("settings_open").toBool());
        clock.advance_by(milliseconds(kClickMs * 3));
        EXPECT_EQ(calls, c.after) << "the timer fires once";
    }
}

// A click on the video takes the keyboard focus back from the header's search field: the next key is the
// player's.
TEST_F(PlayerInWindow, ClickGivesThePlayerTheKeys) {
    AnimationClock clock;
    QQuickItem* field = w.find("search_field");
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    ASSERT_TRUE(field->hasActiveFocus());
    click(player_centre());
    EXPECT_TRUE(w.find("player_key_scope")->hasActiveFocus());
    clock.advance_by(milliseconds(kClickMs));
    calls.clear();
    tap(Qt::Key_5, "5");
    EXPECT_EQ(calls, (Calls{"input_trace player.key", "seek 10"}));
}

// A double click toggles cinema mode without the pause of its first click; in cinema mode it leaves.
TEST_F(PlayerInWindow, DoubleClickTogglesCinemaWithoutPause) {
    MainWindow& m = w.mw();
    AnimationClock clock;
    QTest::mouseDClick(&w.window(), Qt::LeftButton, {}, player_centre());
    EXPECT_FALSE(player->property("click_timer_running").toBool());
    clock.advance_by(milliseconds(kClickMs * 3));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cinema_toggle"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pause_toggle"), 0);
    ASSERT_TRUE(m.cinema_mode());
    w.grab();
    EXPECT_EQ(player_rect(), QRectF(0, 0, 1320, 780));
    calls.clear();
    QTest::mouseDClick(&w.window(), Qt::LeftButton, {}, QPoint(660, 300));
    clock.advance_by(milliseconds(kClickMs * 3));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "cinema_toggle"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pause_toggle"), 0);
    EXPECT_FALSE(m.cinema_mode());
}

// A click on the mini-player brings the watch view back at once, with no pause; its buttons and veil show
// while the pointer is over it, the buttons included.
TEST_F(PlayerInWindow, MiniPlayerClickAndButtons) {
    MainWindow& m = w.mw();
    AnimationClock clock;
    move(QPoint(1100, 200));
    m.set_player_visible(false);
    w.grab();
    ASSERT_EQ(player_rect(), QRectF(904, 479, 400, 225));
    EXPECT_FALSE(w.exists("mini_player_shade"));
    EXPECT_FALSE(w.find("mini_close_button")->isVisible());
    move(QPoint(1000, 600));
    ASSERT_TRUE(process_until([&] { return w.exists("mini_player_shade"); }));
    for (const char* name : {"mini_expand_button", "mini_close_button", "mini_play_button"}) {
        EXPECT_TRUE(w.find(name)->isVisible()) << name;
    }
    EXPECT_EQ(WindowUnderTest::scene_rect(*w.find("mini_close_button")), QRectF(904 + 400 - 42, 485, 36, 36));
    EXPECT_EQ(WindowUnderTest::scene_rect(*w.find("mini_play_button")), QRectF(904 + 172, 479 + 84.5, 56, 56));
    EXPECT_EQ(w.find("mini_play_button")->property("accessible_label").toString(), "Pause");
    EXPECT_FALSE(controls_shown()) << "the mini-player never shows the controls";
    // Onto a button: the veil stays.
    move(QPoint(904 + 24, 479 + 24));
    process_for(milliseconds(50));
    EXPECT_TRUE(w.exists("mini_player_shade"));
    // A loading stream hides the play button even under the pointer.
    m.set_stream_loading(true);
    EXPECT_FALSE(w.find("mini_play_button")->isVisible());
    m.set_stream_loading(false);
    calls.clear();
    click(QPoint(904 + 360, 479 + 24));
    EXPECT_EQ(calls, Calls{"stop_playback"});

    calls.clear();
    click(QPoint(1000, 650));
    EXPECT_EQ(calls, (Calls{kPointer, "show_player"}));
    EXPECT_TRUE(m.player_visible());
    EXPECT_FALSE(player->property("click_timer_running").toBool()) << "no timer runs for the mini-player";
    clock.advance_by(milliseconds(kClickMs * 3));
    EXPECT_EQ(calls, (Calls{kPointer, "show_player"}));
    w.grab();
    EXPECT_EQ(player_rect(), QRectF(24, 80, 852, 479.25));
    // Leaving the surface outside cinema mode hides the controls at once: the auto-hide's clock stands still.
    move(QPoint(300, 300));
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    move(QPoint(1100, 300));
    ASSERT_TRUE(process_until([&] { return !controls_visible(); }));
}

// In cinema mode the controls and the cursor go together exactly one auto-hide interval after the last move,
// once, and come back with the next move; entering and leaving cinema mode hides the controls.
TEST_F(PlayerInWindow, CinemaAutoHideTakesTheCursor) {
    MainWindow& m = w.mw();
    AnimationClock clock;
    QQuickItem* area = w.find("player_pointer_area");
    move(QPoint(400, 300));
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    cursor_calls.clear();
    m.set_cinema_mode(true);
    w.grab();
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(cursor_calls, (std::vector<bool>{false, false}));
    EXPECT_EQ(area->property("cursorShape").toInt(), int(Qt::BlankCursor));

    cursor_calls.clear();
    move(QPoint(420, 320));
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    EXPECT_EQ(cursor_calls, std::vector<bool>{true});
    EXPECT_EQ(area->property("cursorShape").toInt(), int(Qt::ArrowCursor));
    EXPECT_TRUE(w.exists("player_title_shade"));
    // Each move restarts the count.
    for (int i = 0; i < 4; ++i) {
        clock.advance_by(milliseconds(kHideMs - 1));
        ASSERT_TRUE(controls_visible()) << i;
        move(QPoint(430 + i * 10, 320));
    }
    clock.advance_by(milliseconds(kHideMs - 1));
    EXPECT_TRUE(controls_visible());
    clock.advance_by(milliseconds(1));
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(cursor_calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(area->property("cursorShape").toInt(), int(Qt::BlankCursor));
    EXPECT_FALSE(w.exists("player_title_shade"));
    EXPECT_FALSE(w.exists("player_controls_bar"));
    EXPECT_FALSE(player->property("controls_auto_hide").toBool());
    clock.advance_by(milliseconds(kHideMs * 3));
    EXPECT_EQ(cursor_calls, (std::vector<bool>{true, false})) << "hidden once";

    // Paused in cinema mode the controls follow the timer too; outside it they stay.
    m.set_playing(false);
    move(QPoint(500, 320));
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    clock.advance_by(milliseconds(kHideMs));
    EXPECT_FALSE(controls_shown());
    cursor_calls.clear();
    m.set_cinema_mode(false);
    EXPECT_EQ(cursor_calls, std::vector<bool>{true});
    w.grab();
    EXPECT_TRUE(controls_shown()) << "paused outside cinema mode";
    clock.advance_by(milliseconds(kHideMs * 2));
    EXPECT_TRUE(controls_shown());
    EXPECT_TRUE(w.exists("player_controls_bar"));
    EXPECT_EQ(area->property("cursorShape").toInt(), int(Qt::ArrowCursor));
}

// The pointer resting on the controls bar holds the controls up, and moving onto the bar keeps the surface's
// hover; off the bar onto the video they hide one interval after the last move.
TEST_F(PlayerInWindow, ControlsBarHoldsTheControls) {
    AnimationClock clock;
    const QRectF rect = player_rect();
    move(QPoint(rect.center().x(), rect.bottom() - 100));
    ASSERT_TRUE(process_until([&] { return w.exists("player_controls_bar"); }));
    QQuickItem* bar = w.find("player_controls_bar");
    const QRectF bar_rect = WindowUnderTest::scene_rect(*bar);
    EXPECT_EQ(bar_rect, QRectF(rect.x(), rect.bottom() - 64, rect.width(), 64));
    move(bar_rect.center().toPoint());
    ASSERT_TRUE(process_until([&] { return player->property("controls_hovered").toBool(); }));
    EXPECT_TRUE(player->property("pointer_inside").toBool());
    clock.advance_by(milliseconds(kHideMs * 3 + kHideMs / 2));
    EXPECT_TRUE(controls_visible()) << "held while the pointer rests on the bar";
    EXPECT_TRUE(player->property("pointer_inside").toBool()) << "the surface keeps its hover over the bar";
    move(QPoint(rect.center().x(), rect.center().y()));
    ASSERT_TRUE(process_until([&] { return !player->property("controls_hovered").toBool(); }));
    clock.advance_by(milliseconds(kHideMs - 1));
    EXPECT_TRUE(controls_visible());
    clock.advance_by(milliseconds(1));
    EXPECT_FALSE(controls_visible());
    EXPECT_FALSE(player->property("controls_hovered").toBool());
}

// While the video plays the window redraws under a resting pointer; that is no move: the controls still hide
// one interval after the last real move.
TEST_F(PlayerInWindow, NewFramesUnderARestingPointerAreNoMove) {
    MainWindow& m = w.mw();
    AnimationClock clock;
    m.set_cinema_mode(true);
    w.grab();
    move(QPoint(600, 300));
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    QImage frames[2] = {QImage(320, 180, QImage::Format_RGB888), QImage(320, 180, QImage::Format_RGB888)};
    frames[0].fill(Qt::red);
    frames[1].fill(Qt::blue);
    int drawn = 0;
    QObject context;
    QObject::connect(&w.window(), &QQuickWindow::frameSwapped, &context, [&] { ++drawn; });
    constexpr int kFrameMs = 20;
    int at = 0;
    for (; at + kFrameMs < kHideMs; at += kFrameMs) {
        m.set_video_frame(frames[(at / kFrameMs) % 2]);
        const int before = drawn;
        ASSERT_TRUE(process_until([&] { return drawn > before; })) << "no frame at " << at << " ms";
        clock.advance_by(milliseconds(kFrameMs));
        ASSERT_TRUE(controls_visible()) << at + kFrameMs << " ms";
    }
    clock.advance_by(milliseconds(kHideMs - at));
    EXPECT_FALSE(controls_visible());
}

// What the controls bar and the settings popup ask for reaches the window. Each action but the mini-player and
// wide-layout buttons restarts the auto-hide; the full-screen button leaves cinema mode while in it; volume,
// mute and autoplay land in the window's own values.
TEST_F(PlayerInWindow, ControlsBarAndPopupRelays) {
    MainWindow& m = w.mw();
    m.set_playing(false);  // paused outside cinema mode: the bar stays present
    auto raise = [](QQuickItem* part, const char* signal, QGenericArgument arg = QGenericArgument()) {
        ASSERT_NE(part, nullptr) << signal;
        ASSERT_TRUE(QMetaObject::invokeMethod(part, signal, arg)) << signal;
    };
    struct Case {
        const char* signal;
        std::function<void(const char*)> raise;
        Calls expected;
        bool shows_controls;
    };
    auto on_bar = [&](auto... arg) {
        return [&, arg...](const char* signal) { raise(w.find("player_controls_bar"), signal, arg...); };
    };
    const Case cases[] = {
        {"pause_toggle", on_bar(), {"pause_toggle"}, true},
        {"seek_requested", on_bar(Q_ARG(double, 12.5)), {"seek 12.5"}, true},
        {"back_to_live", on_bar(), {"back_to_live"}, true},
        {"volume_set", on_bar(Q_ARG(double, 40)), {"volume_set 40"}, true},
        {"mute_changed", on_bar(Q_ARG(bool, true)), {"mute_changed true"}, true},
        {"autoplay_toggled", on_bar(Q_ARG(bool, false)), {"autoplay_toggled false"}, true},
        {"next_video", on_bar(), {"play_up_next"}, true},
        {"interacted", on_bar(), {}, true},
        {"mini_player_button", on_bar(), {"hide_player"}, false},
        {"wide_layout_button", on_bar(), {}, false},
        {"cinema_toggle", on_bar(), {"cinema_toggle"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        m.set_cinema_mode(false);
        m.set_player_visible(true);
        settle();
        c.raise(c.signal);
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(controls_visible(), c.shows_controls);
    }
    EXPECT_EQ(m.volume(), 40.0f);
    EXPECT_TRUE(m.muted());
    EXPECT_FALSE(m.autoplay_enabled());
    EXPECT_TRUE(m.wide_watch_layout());

    // In cinema mode the full-screen button leaves it.
    m.set_cinema_mode(true);
    player->setProperty("controls_visible", true);
    calls.clear();
    raise(w.find("player_controls_bar"), "cinema_toggle");
    EXPECT_EQ(calls, Calls{"cinema_leave"});

    // The settings button opens and closes the popup; the popup's choices reach the window.
    settle();
    raise(w.find("player_controls_bar"), "settings_toggled");
    ASSERT_TRUE(w.exists("player_settings_popup"));
    raise(w.find("player_settings_popup"), "speed_chosen", Q_ARG(double, 1.5));
    raise(w.find("player_settings_popup"), "quality_chosen", Q_ARG(QString, QStringLiteral("720p")));
    EXPECT_EQ(calls, (Calls{"speed_changed 1.5", "quality_changed 720p"}));
    EXPECT_EQ(player->property("speed_index").toInt(), 5);
    EXPECT_EQ(w.find("player_settings_popup")->property("speed").toDouble(), 1.5);
    raise(w.find("player_settings_popup"), "closed");
    EXPECT_FALSE(w.exists("player_settings_popup"));
    raise(w.find("player_controls_bar"), "settings_toggled");
    raise(w.find("player_controls_bar"), "settings_toggled");
    EXPECT_FALSE(w.exists("player_settings_popup"));
    // Never in the mini-player, whatever the state says.
    player->setProperty("settings_open", true);
    m.set_player_visible(false);
    EXPECT_FALSE(w.exists("player_settings_popup"));
    EXPECT_FALSE(w.exists("player_controls_bar"));
}

}  // namespace
}  // namespace brisquelle::testing
