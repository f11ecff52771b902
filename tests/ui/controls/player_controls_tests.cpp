// The player's controls bar and settings popup drawn in the real window: the popup's place on its pages, its
// rows' marks and hover look, choices made with real clicks, and the live indicator, the seek preview and the
// time label as pixels. Its screenshots go where scripts/screenshots.sh says.

#include <QAccessible>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include "navigation_test_support.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// #14171C at alpha 0xE8 over the black player.
const QColor kPanel(0x12, 0x15, 0x19);
const QColor kBlack(0, 0, 0);

class PlayerControls : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        w.resize(1320, 780);
    }
    // A black player of width × height at (kLeft, kTop) holding the popup on `page`, bound to the window's
    // quality labels. Its `log` collects the popup's signals with the page each one saw.
    QQuickItem* popup_in_player(int width, int height, int page) {
        QQuickItem* player = w.create(QStringLiteral(
            "import Brisquelle.Core\n"
            "Rectangle { id: player; color: 'black'; width: %1; height: %2\n"
            "  property LabelListModel labels: null\n"
            "  property string log: ''\n"
            "  PlayerSettingsPopup { objectName: 'popup'; player_width: %1; player_height: %2; page: %3\n"
            "    quality_labels: player.labels; selected_quality: 0; render_size_text: '1080p · logiciel'; speed: 1\n"
            "    onPage_requested: requested => page = requested\n"
            "    onClosed: player.log += 'closed ' + page + ';'\n"
            "    onQuality_chosen: label => player.log += 'quality ' + label + ' ' + page + ';'\n"
            "    onSpeed_chosen: factor => player.log += 'speed ' + factor + ' ' + page + ';' } }")
                                                 .arg(width)
                                                 .arg(height)
                                                 .arg(page),
                                             kLeft, kTop);
        if (player != nullptr) player->setProperty("labels", QVariant::fromValue(w.mw().quality_options()));
        return player;
    }
    // A black 1280 × 720 player with the bar along its bottom; a live stream has a 60 s window at `offset`.
    QQuickItem* bar_in_player(bool live, double offset) {
        return w.create(QStringLiteral(
                            "Rectangle { id: player; color: 'black'; width: 1280; height: 720\n"
                            "  property string log: ''\n"
                            "  PlayerControlsBar { objectName: 'bar'; y: 656; player_width: 1280; player_height: 720\n"
                            "    onInteracted: player.log += 'interacted;'\n"
                            "    onSettings_toggled: player.log += 'settings;'\n"
                            "    onAutoplay_toggled: on => player.log += 'autoplay ' + on + ';'\n"
                            "    onBack_to_live: player.log += 'back_to_live;'\n"
                            "    position: 50; duration: 200; playing: true; live: %1; live_window_available: %1\n"
                            "    live_window_position: %2; live_window_length: 60; volume: 70; muted: false\n"
                            "    autoplay: true; cinema: false; mini_player: false; wide_layout: false\n"
                            "    suggestions_available: true; settings_open: false } }")
                            .arg(live ? "true" : "false")
                            .arg(offset),
                        kLeft, kTop);
    }
    // Whether any pixel of the rectangle (window coordinates) is near `colour`.
    static bool any_near(const QImage& shot, QRect area, QColor colour, int tolerance = 24) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (near(shot.pixel(x, y), colour, tolerance)) return true;
            }
        }
        return false;
    }
    static QString stem(const char* name) { return QStringLiteral("player_%1_%2").arg(name).arg(renderer_name().c_str()); }

    static constexpr int kLeft = 20, kTop = 20;
    WindowUnderTest w;
};

TEST_F(PlayerControls, PopupPlacesItselfOnEachPage) {
    struct Case {
        const char* name;
        int width, height, page;
        int top, panel_height;
    };
    const Case cases[] = {
        {"menu", 852, 479, 0, 479 - 120 - 72, 120},
        {"quality", 852, 479, 1, 479 - 120, 48},
        {"speed_in_300", 533, 300, 2, 8, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* player = popup_in_player(c.width, c.height, c.page);
        ASSERT_NE(player, nullptr);
        const QImage shot = w.grab();
        EXPECT_TRUE(keep_screenshot(shot, stem(c.name)));
        const int left = kLeft + c.width - 272, top = kTop + c.top, bottom = top + c.panel_height;
        // Inside the panel near its four edges (clear of the rounded corners), and black just outside.
        EXPECT_TRUE(near(shot.pixel(left + 3, top + 40 > bottom ? top + 12 : top + 40), kPanel));
        EXPECT_TRUE(near(shot.pixel(left + 130, top + 2), kPanel));
        EXPECT_TRUE(near(shot.pixel(left + 130, bottom - 2), kPanel));
        EXPECT_TRUE(near(shot.pixel(left + 257, top + 12), kPanel));
        EXPECT_TRUE(near(shot.pixel(left + 130, top - 3), kBlack));
        EXPECT_TRUE(near(shot.pixel(left + 130, bottom + 2), kBlack));
        EXPECT_TRUE(near(shot.pixel(left - 3, top + 12), kBlack));
        EXPECT_TRUE(near(shot.pixel(left + 263, top + 12), kBlack));
        if (c.page == 1) {
            // "Auto" is the selected quality: its mint tick at (8, 9) of the row, 18 × 18.
            EXPECT_TRUE(any_near(shot, QRect(left + 6 + 8, top + 6 + 9, 18, 18), QColor(0x55, 0xDE, 0xC5)));
        }
        if (c.page == 2) {
            // Rows continue down to the panel's edge and stop there: white label text in the sixth row's band,
            // nothing below the panel.
            EXPECT_TRUE(any_near(shot, QRect(left + 40, top + 6 + 36 * 5 + 10, 40, 16), QColor(Qt::white), 60));
            EXPECT_FALSE(any_near(shot, QRect(left + 40, bottom + 1, 40, 20), QColor(Qt::white), 60));
        }
        delete player;
    }
}

TEST_F(PlayerControls, PopupRowsLightUpAndChoicesReturnToTheMenu) {
    QQuickItem* player = popup_in_player(852, 479, 0);
    ASSERT_NE(player, nullptr);
    QQuickItem* popup = descendant(player, "popup");
    const int left = kLeft + 852 - 272, top = kTop + 479 - 120 - 72;
    // The "Vitesse" row (second, y 36 of the page) under the pointer: a translucent white band.
    const QPoint speed_row(left + 6 + 150, top + 6 + 36 + 18);
    QTest::mouseMove(&w.window(), speed_row);
    ASSERT_TRUE(process_until([&] { return popup->property("hovered").toBool(); }));
    QImage shot = w.grab();
    EXPECT_TRUE(keep_screenshot(shot, stem("menu_hover")));
    EXPECT_TRUE(near(shot.pixel(speed_row.x(), top + 6 + 36 + 3), QColor(0x2E, 0x31, 0x35), 8));
    EXPECT_TRUE(near(shot.pixel(speed_row.x(), top + 6 + 3), kPanel));

    // Quality page, then the checked "Auto" again: back to the menu page, the choice, then closed.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(left + 6 + 100, top + 6 + 18));
    ASSERT_EQ(popup->property("page").toInt(), 1);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(left + 6 + 100, kTop + 479 - 120 + 6 + 18));
    EXPECT_EQ(player->property("log").toString().toStdString(), "quality Auto 0;closed 0;");
    EXPECT_EQ(popup->property("page").toInt(), 0);

    // Speed page, "2": the last row.
    player->setProperty("log", QString());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(left + 6 + 100, top + 6 + 36 + 18));
    ASSERT_EQ(popup->property("page").toInt(), 2);
    // The speed page is 300 high: at y 479 − 300 − 72.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(left + 6 + 100, kTop + 107 + 6 + 36 * 7 + 18));
    EXPECT_EQ(player->property("log").toString().toStdString(), "speed 2 0;closed 0;");
    delete player;
}

TEST_F(PlayerControls, LiveIndicatorAndTimeAsDrawn) {
    struct Case {
        const char* name;
        double offset;
        QColor dot;  // invalid: an ordinary stream, no indicator
    };
    const Case cases[] = {
        {"ordinary", 0, QColor()},
        {"live_behind", 54.9, QColor(0x6F, 0x76, 0x83)},
        {"live_at_edge", 55, QColor(0xFF, 0x4D, 0x4D)},
    };
    const int bar_top = kTop + 656;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* player = bar_in_player(c.dot.isValid(), c.offset);
        ASSERT_NE(player, nullptr);
        QQuickItem* bar = descendant(player, "bar");
        // Hover the seek bar at 75 %, where an ordinary stream shows its preview above the bar.
        const QPoint on_seek(kLeft + 12 + 942, bar_top + 8);
        QTest::mouseMove(&w.window(), on_seek);
        ASSERT_TRUE(process_until([&] { return bar->property("hovered").toBool(); }));
        const QImage shot = w.grab();
        EXPECT_TRUE(keep_screenshot(shot, stem(c.name)));
        const bool live = c.dot.isValid();
        // The preview's dark bubble, 30 px above the bar, centred on the pointer; the black player elsewhere.
        EXPECT_EQ(any_near(shot, QRect(on_seek.x() - 10, bar_top - 28, 20, 20), QColor(Qt::white), 60), !live);
        // The time label's or the indicator's white text from x 206 of the bar.
        EXPECT_TRUE(any_near(shot, QRect(kLeft + 214, bar_top + 30, 60, 20), QColor(Qt::white), 60));
        if (live) {
            EXPECT_TRUE(near(shot.pixel(kLeft + 206 + 4, bar_top + 28 + 12), c.dot, 10));
        }
        // The played part in mint up to 50 / 200 of an ordinary stream's track.
        if (!live) {
            EXPECT_TRUE(near(shot.pixel(kLeft + 12 + 100, bar_top + 8), QColor(0x55, 0xDE, 0xC5), 10));
        }
        QTest::mouseMove(&w.window(), QPoint(kLeft + 600, kTop + 100));
        delete player;
    }
}

// What assistive technologies see and can do: names, roles, the sliders' values and the default actions.
TEST_F(PlayerControls, AccessibleNamesValuesAndActions) {
    QQuickItem* player = bar_in_player(false, 0);
    ASSERT_NE(player, nullptr);
    QQuickItem* bar = descendant(player, "bar");
    bar->setProperty("position", 65.4);
    bar->setProperty("duration", 3600);
    bar->setProperty("volume", 42.5);
    auto face = [&](const char* name) {
        QQuickItem* item = descendant(bar, name);
        return item != nullptr ? QAccessible::queryAccessibleInterface(item) : nullptr;
    };
    struct Expected {
        const char* item;
        QAccessible::Role role;
        const char* name;
        const char* value;
    };
    const Expected expected[] = {
        {"seek_bar", QAccessible::Slider, "", "1:05"},
        {"volume_slider", QAccessible::Slider, "Volume", "43 %"},
        {"play_pause_button", QAccessible::Button, "Pause", nullptr},
        {"next_button", QAccessible::Button, "Vidéo suivante", nullptr},
        {"mute_button", QAccessible::Button, "Couper le son", nullptr},
        {"autoplay_switch", QAccessible::CheckBox, "Lecture automatique", nullptr},
        {"settings_button", QAccessible::Button, "Réglages de lecture", nullptr},
        {"mini_player_button", QAccessible::Button, "Mini-lecteur", nullptr},
        {"wide_layout_button", QAccessible::Button, "Mode cinéma", nullptr},
        {"full_screen_button", QAccessible::Button, "Plein écran", nullptr},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.item);
        QAccessibleInterface* accessible = face(e.item);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), e.role);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), e.name);
        if (e.value != nullptr) {
            ASSERT_NE(accessible->valueInterface(), nullptr);
            EXPECT_EQ(accessible->valueInterface()->currentValue().toString().toStdString(), e.value);
        }
    }
    EXPECT_TRUE(face("autoplay_switch")->state().checked);

    // Default actions run the click, "interacted" first.
    EXPECT_TRUE(press_action(descendant(bar, "settings_button")));
    EXPECT_TRUE(press_action(descendant(bar, "autoplay_switch")));
    EXPECT_EQ(player->property("log").toString().toStdString(), "interacted;settings;interacted;autoplay false;");
    delete player;

    // The live indicator is a button named "Revenir au direct" whatever it shows; its action asks for the edge.
    player = bar_in_player(true, 58);
    bar = descendant(player, "bar");
    QQuickItem* indicator = descendant(bar, "live_indicator");
    ASSERT_NE(indicator, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(indicator);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Revenir au direct");
    EXPECT_EQ(descendant(indicator, "live_text")->property("text").toString().toStdString(), "EN DIRECT");
    EXPECT_TRUE(press_action(indicator));
    EXPECT_EQ(player->property("log").toString().toStdString(), "interacted;back_to_live;");
    delete player;

    // A menu row is a button named by its label; its action is its click.
    QQuickItem* popup_player = popup_in_player(852, 479, 0);
    QQuickItem* popup = descendant(popup_player, "popup");
    QQuickItem* speed_row = descendant(popup, "menu_speed");
    ASSERT_NE(speed_row, nullptr);
    accessible = QAccessible::queryAccessibleInterface(speed_row);
    EXPECT_EQ(accessible->role(), QAccessible::Button);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "Vitesse");
    EXPECT_TRUE(press_action(speed_row));
    EXPECT_EQ(popup->property("page").toInt(), 2);
    delete popup_player;
}

}  // namespace
}  // namespace brisquelle::testing
