// Where the keyboard focus is, as the X server shows the window: Tab pressed through the X server walks the
// window's Tab stops on the home page under the mini-player, on "Abonnements" and on the watch page, and each
// stop looks different focused than it did just before, unfocused. The two stops that drew nothing are checked
// pixel by pixel: the player surface (a mint ring inside its edge, in the mini-player, once "i" shows the watch
// page and after another window was active) and the primary mint button (a dark ring inside its mint edge). The screenshots go where
// scripts/screenshots.sh says.

#include <QQuickItem>
#include <QWindow>

#include <cstdlib>
#include <set>

#include <gtest/gtest.h>

#include "fixtures/gui/x_input.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

const QColor kMint("#55DEC5");
const QColor kMintText("#06231F");

class FocusRings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        ASSERT_TRUE(input.ok()) << input.error();
        MainWindow* m = &w.mw();
        // The core's answers to the player's buttons.
        QObject::connect(m, &MainWindow::show_player, m, [m] { m->set_player_visible(true); });
        QObject::connect(m, &MainWindow::hide_player, m, [m] { m->set_player_visible(false); });
        const auto rect = input.screen_rect(static_cast<unsigned long>(w.window().winId()));
        ASSERT_TRUE(rect.has_value());
        origin = QPoint(rect->x, rect->y);
        // Keys go to the window under the pointer; the pointer rests on the header's empty band.
        input.move_pointer(origin.x() + 4, origin.y() + 52);
        w.window().requestActivate();
        ASSERT_TRUE(process_until([&] { return w.window().isActive(); }));
    }
    // The window as the X server holds it, once what was asked for is drawn.
    QImage shot() {
        w.grab();
        process_for(60ms);
        return screenshot(std::getenv("DISPLAY"), static_cast<unsigned long>(w.window().winId()), folder);
    }
    QQuickItem* focused() { return w.window().activeFocusItem(); }
    // The item's rectangle in the window, with a margin for a ring drawn around it, cut to the window.
    QRect area_of(QQuickItem* item) {
        return WindowUnderTest::scene_rect(*item).toAlignedRect().adjusted(-3, -3, 3, 3).intersected(
            QRect(0, 0, w.window().width(), w.window().height()));
    }
    static int changed_pixels(const QImage& a, const QImage& b, const QRect& area) {
        int changed = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                changed += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                               std::abs(qBlue(p) - qBlue(q)) > 60;
            }
        }
        return changed;
    }
    // Presses Tab until the focus comes back to a stop already seen (at most 80 times); each stop must change
    // the pixels of its place. Returns the stops in Tab order.
    std::vector<QQuickItem*> walk_the_tab_stops() {
        std::vector<QQuickItem*> stops;
        std::set<QQuickItem*> seen;
        QImage before = shot();
        for (int i = 0; i < 80; ++i) {
            QQuickItem* was = focused();
            input.key("Tab");
            EXPECT_TRUE(process_until([&] { return focused() != was; })) << "Tab moved no focus";
            QQuickItem* now = focused();
            if (now == nullptr || !seen.insert(now).second) break;
            stops.push_back(now);
            const QImage after = shot();
            const QRect area = area_of(now);
            if (!area.isEmpty()) {
                EXPECT_GE(changed_pixels(before, after, area), 12)
                    << "no focus shown on " << now->metaObject()->className() << " \""
                    << now->objectName().toStdString() << "\" at " << area.x() << "," << area.y() << " "
                    << area.width() << "×" << area.height();
            }
            before = after;
        }
        return stops;
    }
    // Presses Tab until `item` has the focus; false after 80 presses.
    bool tab_to(QQuickItem* item) {
        for (int i = 0; i < 80 && !item->hasActiveFocus(); ++i) {
            QQuickItem* was = focused();
            input.key("Tab");
            process_until([&] { return focused() != was; });
        }
        return item->hasActiveFocus();
    }

    WindowUnderTest w;
    XInput input{std::getenv("DISPLAY")};
    TempDir folder;
    QPoint origin;
};

// The mini-player over the home page: the player surface is a Tab stop with a mint ring inside its edge, kept
// when "i" shows the watch page; a click on the surface (the pointer's focus) shows none.
TEST_F(FocusRings, PlayerSurfaceShowsTheKeyboardFocus) {
    w.mw().set_current_video_title(QStringLiteral("Une vidéo"));
    w.mw().set_playback_started(true);
    ASSERT_TRUE(process_until([&] { return w.exists("now_playing_bar"); }));
    const std::vector<QQuickItem*> stops = walk_the_tab_stops();
    QQuickItem* key_scope = w.find("player_key_scope");
    ASSERT_NE(key_scope, nullptr);
    EXPECT_NE(std::find(stops.begin(), stops.end(), key_scope), stops.end()) << "the player is no Tab stop";

    QQuickItem* player = w.find("player");
    const auto ring_shown = [&](const QImage& picture, const std::string& where) {
        const QRect box = WindowUnderTest::scene_rect(*player).toAlignedRect();
        SCOPED_TRACE(where);
        // The ring's middle on each side, and the picture (black) 6 px inside.
        const QPoint ring[] = {{box.center().x(), box.top() + 1}, {box.center().x(), box.bottom() - 1},
                               {box.left() + 1, box.center().y() + 40}, {box.right() - 1, box.center().y() + 40}};
        for (const QPoint& at : ring) EXPECT_TRUE(near(picture.pixel(at), kMint, 24)) << QColor(picture.pixel(at)).name().toStdString();
        EXPECT_FALSE(near(picture.pixel(box.left() + 6, box.center().y() + 40), kMint, 60));
    };
    ASSERT_TRUE(tab_to(key_scope));
    QImage picture = shot();
    EXPECT_TRUE(keep_screenshot(picture, QStringLiteral("focus_player_mini_%1").arg(QString::fromStdString(renderer_name()))));
    ring_shown(picture, "mini-player");

    // "i": the watch page, the focus and its ring stay on the surface.
    input.key("i");
    ASSERT_TRUE(process_until([&] { return w.mw().player_visible() && !w.exists("now_playing_bar"); }));
    EXPECT_TRUE(key_scope->hasActiveFocus());
    picture = shot();
    EXPECT_TRUE(keep_screenshot(picture, QStringLiteral("focus_player_watch_%1").arg(QString::fromStdString(renderer_name()))));
    ring_shown(picture, "watch page");

    // Another window active for a while, then this one again: the ring comes back with the activation.
    {
        QWindow other;
        other.setGeometry(QRect(origin + QPoint(20, 20), QSize(100, 100)));
        other.show();
        other.requestActivate();
        ASSERT_TRUE(process_until([&] { return other.isActive(); }));
        w.window().requestActivate();
        ASSERT_TRUE(process_until([&] { return w.window().isActive(); }));
    }
    EXPECT_TRUE(key_scope->hasActiveFocus());
    ring_shown(shot(), "after the activation came back");

    // The pointer's focus: no ring.
    w.find("search_field")->forceActiveFocus();
    const QRect box = WindowUnderTest::scene_rect(*player).toAlignedRect();
    input.move_pointer(origin.x() + box.center().x(), origin.y() + box.center().y() + 60);
    process_for(50ms);
    input.click();
    ASSERT_TRUE(process_until([&] { return key_scope->hasActiveFocus(); }));
    input.move_pointer(origin.x() + 4, origin.y() + 52);
    process_for(400ms);
    picture = shot();
    EXPECT_FALSE(near(picture.pixel(box.left() + 1, box.center().y() + 40), kMint, 24));
}

// "Abonnements": every stop shows the focus; on the mint "S’abonner" a dark ring inside the mint edge.
TEST_F(FocusRings, PrimaryMintButtonShowsTheKeyboardFocus) {
    w.mw().set_current_page(QStringLiteral("Abonnements"));
    process_for(50ms);
    const std::vector<QQuickItem*> stops = walk_the_tab_stops();
    QQuickItem* follow = nullptr;
    for (QQuickItem* stop : stops)
        if (stop->property("primary").toBool() && stop->property("text").toString() == QStringLiteral("S’abonner"))
            follow = stop;
    ASSERT_NE(follow, nullptr) << "no Tab stop on the mint button";
    ASSERT_TRUE(tab_to(follow));
    const QImage picture = shot();
    EXPECT_TRUE(keep_screenshot(picture, QStringLiteral("focus_primary_button_%1").arg(QString::fromStdString(renderer_name()))));
    const QRect box = WindowUnderTest::scene_rect(*follow).toAlignedRect();
    const int middle = box.center().y();
    // Mint at the edge, the dark ring 3 px in, mint again further in (left of the caption).
    EXPECT_TRUE(near(picture.pixel(box.left() + box.height() / 2, box.top() + 1), kMint, 30));
    EXPECT_TRUE(near(picture.pixel(box.left() + box.height() / 2, box.top() + 3), kMintText, 30))
        << QColor(picture.pixel(box.left() + box.height() / 2, box.top() + 3)).name().toStdString();
    EXPECT_TRUE(near(picture.pixel(box.left() + box.height() / 2, box.bottom() - 3), kMintText, 30));
    EXPECT_TRUE(near(picture.pixel(box.left() + 8, middle), kMint, 30));
}

// The watch page: every stop shows the focus.
TEST_F(FocusRings, WatchPageTabStopsShowTheFocus) {
    w.mw().set_current_video_title(QStringLiteral("Une vidéo"));
    w.mw().set_current_video_channel(QStringLiteral("Une chaîne"));
    w.mw().set_playback_started(true);
    w.mw().set_player_visible(true);
    process_for(50ms);
    EXPECT_FALSE(walk_the_tab_stops().empty());
}

}  // namespace
}  // namespace brisquelle::testing
