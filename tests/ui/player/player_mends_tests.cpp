// Mended faults of the player surface in the real window: the settings popup keeps its page across a trip to the
// mini-player, the controls' auto-hide leaves a focus outside the player alone, the controls bar works from the
// keyboard, the mini-player's veil goes with a surface that moved away from a still pointer, and the seek bar
// shows no preview or knob while a stream is being prepared. Its screenshots go where scripts/screenshots.sh says.

#include "fixtures/gui/animation_clock.h"
#include "navigation_test_support.h"
#include "player_support.h"

namespace brisquelle::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

class PlayerMends : public PlayerInWindow {
protected:
    QPoint centre_of(const char* name) {
        QQuickItem* item = w.find(name);
        return item != nullptr ? WindowUnderTest::scene_rect(*item).center().toPoint() : QPoint(-1, -1);
    }
    QQuickItem* focused() { return w.window().activeFocusItem(); }
    std::string focused_name() {
        QQuickItem* item = focused();
        return item == nullptr ? "(none)" : item->objectName().toStdString();
    }
    static QString stem(const char* name) { return QStringLiteral("player_%1_%2").arg(name).arg(renderer_name().c_str()); }
};

// Vitesse, then Escape (the mini-player), then "i" (back to the watch box): the popup comes back on its speed
// list, as it was left.
TEST_F(PlayerMends, SettingsPopupKeepsItsPageAcrossTheMiniPlayer) {
    move(player_centre());
    ASSERT_TRUE(process_until([&] { return w.exists("settings_button"); }));
    click(centre_of("settings_button"));
    ASSERT_TRUE(process_until([&] { return w.exists("menu_speed"); }));
    click(centre_of("menu_speed"));
    const auto popup_page = [&] {
        QQuickItem* popup = w.find("player_settings_popup");
        return popup == nullptr ? -1 : popup->property("page").toInt();
    };
    ASSERT_EQ(popup_page(), 2);

    player->forceActiveFocus();
    tap(Qt::Key_Escape, QStringLiteral("\x1b"));
    ASSERT_FALSE(w.mw().player_visible());
    EXPECT_FALSE(w.exists("player_settings_popup"));
    tap(Qt::Key_I, QStringLiteral("i"));
    ASSERT_TRUE(w.mw().player_visible());
    EXPECT_EQ(calls, (Calls{"input_trace player.key", "hide_player", "input_trace player.key", "show_player"}));
    ASSERT_TRUE(process_until([&] { return w.exists("player_settings_popup"); }));
    EXPECT_EQ(popup_page(), 2) << "the popup came back on another page";
    EXPECT_FALSE(w.exists("menu_speed"));
    // The speed list's panel: 8 rows of 36 and its margins, 72 above the player's bottom.
    QQuickItem* popup = w.find("player_settings_popup");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->height(), 300);
    const QImage shot = w.grab();
    EXPECT_TRUE(keep_screenshot(shot, stem("popup_after_mini_player")));
    // Drawn where it stands: the dark panel (#14171C at alpha 0xE8 over the black picture) inside its top edge.
    const QRectF panel = WindowUnderTest::scene_rect(*popup);
    EXPECT_TRUE(near(shot.pixel(static_cast<int>(panel.center().x()), static_cast<int>(panel.top()) + 2),
                     QColor(0x12, 0x15, 0x19)));

    // Closing the popup brings it back on its menu the next time.
    click(centre_of("settings_button"));
    EXPECT_FALSE(w.exists("player_settings_popup"));
    click(centre_of("settings_button"));
    ASSERT_TRUE(process_until([&] { return w.exists("menu_speed"); }));
}

// With the pointer over the player the controls' hide timer runs; typing in the header's search box meanwhile
// keeps every letter there when the timer fires: "i" does not leave the page and "j" does not seek.
TEST_F(PlayerMends, AutoHideLeavesTheSearchBoxItsKeys) {
    AnimationClock clock;
    move(player_centre());
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    QQuickItem* field = w.find("search_field");
    ASSERT_NE(field, nullptr);
    click(WindowUnderTest::scene_rect(*field).center().toPoint());
    ASSERT_TRUE(process_until([&] { return field->hasActiveFocus(); }));
    type_text(&w.window(), QStringLiteral("ab"));
    clock.advance_by(milliseconds(kHideMs));
    EXPECT_FALSE(controls_visible());
    type_text(&w.window(), QStringLiteral("ij"));
    EXPECT_EQ(field->property("text").toString().toStdString(), "abij");
    EXPECT_TRUE(field->hasActiveFocus()) << focused_name();
    EXPECT_TRUE(w.mw().player_visible());
    for (const std::string& call : calls) EXPECT_NE(call, "seek 0") << call;
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "hide_player"), 0);

    // Focus inside the player is taken back to its key scope when the controls hide.
    player->forceActiveFocus();
    tap(Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_EQ(focused_name(), "play_pause_button");
    player->setProperty("controls_hovered", false);
    move(QPoint(1100, 600));
    clock.advance_by(milliseconds(kHideMs * 3));
    EXPECT_TRUE(controls_visible()) << "the controls hid while a button had the keyboard focus";
    tap(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(focused_name(), "player_key_scope");
    clock.advance_by(milliseconds(kHideMs));
    EXPECT_FALSE(controls_visible());
    EXPECT_EQ(focused_name(), "player_key_scope");
}

// Tab from the player reaches the bar's buttons in their order, Return, Enter and Space activate the focused one,
// the other keys stay the player's, and Escape gives the focus back to the player without hiding it.
TEST_F(PlayerMends, ControlsBarFromTheKeyboard) {
    MainWindow& m = w.mw();
    m.set_watch_suggestions_available(true);
    player->forceActiveFocus();
    ASSERT_EQ(focused_name(), "player_key_scope");
    const std::vector<std::string> order = {"Pause",       "Vidéo suivante", "Couper le son", "Réglages de lecture",
                                            "Mini-lecteur", "Mode cinéma",    "Plein écran"};
    std::vector<std::string> reached;
    for (std::size_t i = 0; i < order.size(); ++i) {
        tap(Qt::Key_Tab, QStringLiteral("\t"));
        reached.push_back(focused() ? focused()->property("accessible_label").toString().toStdString() : "(none)");
    }
    EXPECT_EQ(reached, order);
    EXPECT_TRUE(controls_shown());
    // The focused button wears the mint ring: the full-screen button, 40 × 40 at the bar's right end.
    const QRectF full_screen = WindowUnderTest::scene_rect(*focused());
    const QImage shot = w.grab();
    EXPECT_TRUE(keep_screenshot(shot, stem("controls_bar_keyboard_focus")));
    EXPECT_TRUE(near(shot.pixel(static_cast<int>(full_screen.center().x()), static_cast<int>(full_screen.top()) + 1),
                     QColor(0x55, 0xDE, 0xC5), 40))
        << QColor(shot.pixel(static_cast<int>(full_screen.center().x()), static_cast<int>(full_screen.top()) + 1))
               .name()
               .toStdString();
    // Back to the mute button, past the two layout buttons and the settings.
    for (int i = 0; i < 4; ++i) tap(Qt::Key_Backtab, QString());
    ASSERT_EQ(focused_name(), "mute_button");
    calls.clear();
    tap(Qt::Key_Return, QStringLiteral("\r"));
    tap(Qt::Key_Enter, QStringLiteral("\r"));
    tap(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(calls, (Calls{"mute_changed true", "mute_changed false", "mute_changed true"}));
    // The mute button keeps the focus; the player's shortcuts still reach the player.
    calls.clear();
    tap(Qt::Key_L, QStringLiteral("l"));
    EXPECT_EQ(calls, (Calls{"input_trace player.key", "seek 20"}));
    EXPECT_EQ(focused_name(), "mute_button");

    calls.clear();
    tap(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_EQ(focused_name(), "player_key_scope");
    EXPECT_TRUE(m.player_visible());
    EXPECT_EQ(calls, Calls{});
    // Back on the key scope, Escape is the player's again.
    tap(Qt::Key_Escape, QStringLiteral("\x1b"));
    EXPECT_FALSE(m.player_visible());

    // A click on a button leaves the focus where it was.
    m.set_player_visible(true);
    player->forceActiveFocus();
    move(player_centre());
    ASSERT_TRUE(process_until([&] { return w.exists("next_button"); }));
    calls.clear();
    click(centre_of("next_button"));
    EXPECT_EQ(calls, Calls{"play_up_next"});
    EXPECT_EQ(focused_name(), "player_key_scope");
}

// Escape sends the hovered watch player to the corner, away from the pointer, which does not move: the mini-player
// shows neither its veil nor its buttons.
TEST_F(PlayerMends, MiniPlayerVeilGoesWithASurfaceThatMovedAway) {
    move(player_centre());
    ASSERT_TRUE(process_until([&] { return controls_visible(); }));
    tap(Qt::Key_Escape, QStringLiteral("\x1b"));
    ASSERT_FALSE(w.mw().player_visible());
    w.grab();
    process_for(milliseconds(100));
    EXPECT_FALSE(w.exists("mini_player_shade"));
    EXPECT_FALSE(w.find("mini_expand_button")->isVisible());
    EXPECT_FALSE(w.find("mini_close_button")->isVisible());
    // The pointer on the mini-player shows them.
    move(QPoint(904 + 100, 479 + 150));
    EXPECT_TRUE(process_until([&] { return w.exists("mini_player_shade"); }));
    EXPECT_TRUE(w.find("mini_expand_button")->isVisible());
}

// While a stream is being prepared with its length already known (a reopen at another quality), the seek bar
// under the pointer shows neither the time bubble nor the knob.
TEST_F(PlayerMends, NoSeekPreviewOrKnobWhileAStreamIsPrepared) {
    MainWindow& m = w.mw();
    const QRectF box = player_rect();
    const QPoint on_seek_bar(static_cast<int>(box.x() + box.width() / 2), static_cast<int>(box.bottom() - 64 + 8));
    move(on_seek_bar);
    ASSERT_TRUE(process_until([&] { return w.exists("seek_preview") && w.exists("seek_knob"); }));
    m.set_playback_started(false);
    m.set_stream_loading(true);
    process_for(milliseconds(50));
    w.grab();
    EXPECT_FALSE(w.exists("seek_preview")) << "still";
    EXPECT_FALSE(w.exists("seek_knob")) << "still";
    move(on_seek_bar + QPoint(20, 0));
    process_for(milliseconds(50));
    ASSERT_TRUE(w.exists("seek_bar"));
    EXPECT_FALSE(w.exists("seek_preview"));
    EXPECT_FALSE(w.exists("seek_knob"));
    m.set_stream_loading(false);
    m.set_playback_started(true);
    move(on_seek_bar);
    EXPECT_TRUE(process_until([&] { return w.exists("seek_preview") && w.exists("seek_knob"); }));
}

}  // namespace
}  // namespace brisquelle::testing
