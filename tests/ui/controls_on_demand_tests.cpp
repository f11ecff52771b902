// Qt Quick Controls stay unloaded until a part needs one: the window shown and idle on the home page maps none of
// its libraries, and the first menu loads them and shows its entries. The window's own scroll bar acts and looks
// as the toolkit's standard bar, driven side by side with it.

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navigation_test_support.h"
#include "pages_support.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// The libraries of Qt Quick Controls this process has mapped (templates, controls, their style plugins).
QStringList controls_libraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {QStringLiteral("unreadable maps")};
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        for (const char* name : {"libQt6QuickTemplates2", "libQt6QuickControls2", "qtquickcontrols2",
                                 "qtquicktemplates2"}) {
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
            if (line.contains(name) && !found.contains(path)) found << path;
        }
    }
    return found;
}

TEST_F(MainWindowTest, TheIdleHomePageLoadsNoControlsAndTheFirstMenuLoadsThemWithItsEntries) {
    w.mw().set_current_page(Page::Home);
    ASSERT_TRUE(process_until([&] { return w.exists("home_page"); }));
    w.grab();
    process_for(200ms);
    EXPECT_EQ(controls_libraries().join(QLatin1Char(' ')).toStdString(), "");

    // The first video menu: its file, and the toolkit's controls with it, load now.
    const QString url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    w.mw().set_menu_video_url(url);
    w.mw().set_menu_favorite_label(QStringLiteral("Ajouter aux favoris"));
    w.mw().set_menu_subscribe_label(QStringLiteral("S’abonner à la chaîne"));
    ASSERT_TRUE(QMetaObject::invokeMethod(&w.window(), "open_video_menu", Q_ARG(int, 0), Q_ARG(int, 2),
                                          Q_ARG(QPointF, QPointF(600, 200))));
    auto* menu = w.find("video_menu_host")->property("shown").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(process_until([&] { return menu->property("opened").toBool(); }));
    EXPECT_FALSE(controls_libraries().isEmpty());
    auto* content = menu->property("contentItem").value<QQuickItem*>();
    QStringList labels;
    for (const char* row : {"video_menu_favorite", "video_menu_subscribe", "video_menu_channel", "video_menu_copy"}) {
        QQuickItem* item = descendant(content, row);
        ASSERT_NE(item, nullptr) << row;
        EXPECT_TRUE(item->isVisible()) << row;
        labels << item->property("label").toString();
    }
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Ajouter aux favoris"), QStringLiteral("S’abonner à la chaîne"),
                                   QStringLiteral("Voir la chaîne"), QStringLiteral("Copier le lien")}));
    // At (400, 200), 240 × 168, on the menu surface.
    const QImage shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(400 + 230, 200 + 84), QColor(0x21, 0x25, 0x2D)));
}

// How many pixels of two pictures of one size differ by more than 2 in a channel (-1 for another size).
int pixel_difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) count += near(a.pixel(x, y), QColor(b.pixel(x, y)), 2) ? 0 : 1;
    }
    return count;
}

// The window's bar and the toolkit's Basic bar, each on a view of the same size and content, the pages' wheel on
// both; `ours` and `basic` are the bars.
class ScrollBarLikeBasic : public MainWindowTest {
protected:
    // `policy` is the name of the toolkit's value: "AsNeeded" or "AlwaysOn". A page's view takes no drag and
    // scrolls by the pages' wheel; the navigation list's view is a plain Flickable.
    void make(qreal content_height, const char* policy, bool page_view = true) {
        QString qml = QStringLiteral(
            "import QtQuick.Controls.Basic as Basic\n"
            "Rectangle {\n"
            "  width: 500; height: 400; color: '#0E1014'\n"
            "  Flickable { objectName: 'ours_view'; id: a; width: 200; height: 400; interactive: false\n"
            "    boundsBehavior: Flickable.StopAtBounds; contentHeight: %1\n"
            "    PageWheelHandler { view: a }\n"
            "    VerticalScrollBar { objectName: 'ours'; view: a; width: 14; policy: VerticalScrollBar.%2 } }\n"
            "  Flickable { objectName: 'basic_view'; id: b; x: 250; width: 200; height: 400; interactive: false\n"
            "    boundsBehavior: Flickable.StopAtBounds; contentHeight: %1\n"
            "    PageWheelHandler { view: b }\n"
            "    Basic.ScrollBar.vertical: Basic.ScrollBar { objectName: 'basic'; width: 14; policy: Basic.ScrollBar.%2 } }\n"
            "}").arg(content_height).arg(QLatin1String(policy));
        if (!page_view) {
            qml.replace(QStringLiteral("interactive: false"), QString())
                .remove(QRegularExpression(QStringLiteral("PageWheelHandler \\{ view: \\w \\}")));
        }
        scene = w.create(qml);
        ASSERT_NE(scene, nullptr);
        w.grab();
    }
    QQuickItem* item(const char* name) { return first_below(scene, QString::fromLatin1(name)); }
    QQuickItem* handle(const char* bar) {
        return bar == std::string("ours") ? first_below(item("ours"), QStringLiteral("scroll_bar_handle"))
                                          : item(bar)->property("contentItem").value<QQuickItem*>();
    }
    // The handle's rectangle in its bar.
    QRectF handle_box(const char* bar) {
        QQuickItem* h = handle(bar);
        return QRectF(h->x(), h->y(), h->width(), h->height());
    }
    QPoint at(const char* bar, qreal y) {
        return WindowUnderTest::scene_rect(*item(bar)).topLeft().toPoint() + QPoint(7, int(y));
    }
    void wheel(const char* bar, qreal y, int delta) {
        const QPointF point = at(bar, y);
        QWheelEvent event(point, w.window().mapToGlobal(point), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w.window(), &event);
    }
    QQuickItem* scene = nullptr;
};

TEST_F(ScrollBarLikeBasic, TheHandleThePressOnTheTrackTheDragAndTheWheelActAsTheToolkitsBar) {
    // The handle at its minimum length (14 px of 400) on the 40,000 px content, its proportional length on 2,000.
    struct Step {
        const char* what;
        qreal press = -1, move = -1, release = -1;  // in the bar, or -1
        int wheel = 0;
    };
    struct Case {
        qreal content;
        qreal start;
        Step steps[4];
        // The handle after the first step on this content, and where the view ends, in pixels.
        QRectF first_handle;
        qreal end_offset;
    };
    const Case cases[] = {
        {2000, 0, {{"press on the track below", 300}, {"release", -1, -1, 300}, {"press above, drag", 260, 280},
                   {"release", -1, -1, 280}},
         QRectF(2, 2 + 0.6525252525 * 396, 10, 79.2), 1204.04040404},
        {40000, 20000, {{"click on the track above", 100}, {"release", -1, -1, 100}, {"wheel down", -1, -1, -1, -120},
                        {"wheel up twice", -1, -1, -1, 240}},
         QRectF(2, 2 + (100.0 - 2 - 13.86 / 2), 10, 13.86), 9437.3057 + 48 - 96},
        {300, 0, {{"press with nothing to scroll", 200}, {"release", -1, -1, 200}}, QRectF(2, 2, 10, 396), 0},
    };
    // What a bar shows after a step.
    struct Seen {
        qreal offset;
        QRectF handle;
        QColor color;
        qreal opacity;
        QImage pixels;  // the bar's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        make(c.content, "AlwaysOn");
        // Every step on one bar, then on the other: a press on one would take the pointer from the other.
        const auto run = [&](const char* bar) {
            QQuickItem* view = item(bar == std::string("ours") ? "ours_view" : "basic_view");
            view->setProperty("contentY", c.start);
            const auto pixels = [&] { return w.grab().copy(WindowUnderTest::scene_rect(*item(bar)).toRect()); };
            std::vector<Seen> seen{{num(view, "contentY"), handle_box(bar), {}, 0, pixels()}};
            for (const Step& step : c.steps) {
                if (step.what == nullptr) break;
                if (step.press >= 0) QTest::mousePress(&w.window(), Qt::LeftButton, {}, at(bar, step.press));
                if (step.move >= 0) QTest::mouseMove(&w.window(), at(bar, step.move));
                if (step.release >= 0) QTest::mouseRelease(&w.window(), Qt::LeftButton, {}, at(bar, step.release));
                if (step.wheel != 0) wheel(bar, 200, step.wheel);
                const QImage shot = pixels();
                seen.push_back({num(view, "contentY"), handle_box(bar), handle(bar)->property("color").value<QColor>(),
                                num(handle(bar), "opacity"), shot});
            }
            return seen;
        };
        const std::vector<Seen> ours = run("ours"), basic = run("basic");
        ASSERT_EQ(ours.size(), basic.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            SCOPED_TRACE(i == 0 ? "at the start" : c.steps[i - 1].what);
            EXPECT_NEAR(ours[i].offset, basic[i].offset, 1e-6);
            EXPECT_NEAR(ours[i].handle.y(), basic[i].handle.y(), 1e-6);
            EXPECT_NEAR(ours[i].handle.height(), basic[i].handle.height(), 1e-6);
            EXPECT_EQ(ours[i].handle.x(), basic[i].handle.x());
            EXPECT_EQ(ours[i].handle.width(), basic[i].handle.width());
            EXPECT_EQ(pixel_difference(ours[i].pixels, basic[i].pixels), 0);
            if (i == 0) continue;
            // Pressed: the dark grey; otherwise the mid grey, both at 0.75.
            const Step& step = c.steps[i - 1];
            const bool pressed = step.press >= 0 && step.release < 0;
            EXPECT_EQ(ours[i].color, pressed ? QColor(0xA6, 0xAD, 0xB9) : QColor(0x6F, 0x76, 0x83));
            EXPECT_EQ(ours[i].color, basic[i].color);
            EXPECT_EQ(ours[i].opacity, 0.75);
            EXPECT_EQ(basic[i].opacity, 0.75);
        }
        EXPECT_NEAR(ours[1].handle.y(), c.first_handle.y(), 0.01);
        EXPECT_NEAR(ours[1].handle.height(), c.first_handle.height(), 0.01);
        EXPECT_EQ(ours[1].handle.width(), c.first_handle.width());
        EXPECT_NEAR(ours.back().offset, c.end_offset, 0.01);
        delete scene;
    }
}

// As needed (the navigation list's bar): hidden at rest, shown while the view moves, the pointer is over the bar
// or it is pressed.
TEST_F(ScrollBarLikeBasic, AsNeededShowsWhileTheViewMovesOrTheBarIsHoveredOrPressed) {
    make(2000, "AsNeeded", false);
    EXPECT_EQ(num(handle("ours"), "opacity"), 0);
    EXPECT_EQ(num(handle("basic"), "opacity"), 0);
    EXPECT_TRUE(item("ours")->isVisible());
    for (const char* view : {"ours_view", "basic_view"}) QMetaObject::invokeMethod(item(view), "flick", Q_ARG(qreal, 0),
                                                                                   Q_ARG(qreal, -1500));
    w.grab();
    for (const char* bar : {"ours", "basic"}) {
        SCOPED_TRACE(bar);
        EXPECT_TRUE(item(bar == std::string("ours") ? "ours_view" : "basic_view")->property("movingVertically").toBool());
        EXPECT_EQ(num(handle(bar), "opacity"), 0.75);
    }
    delete scene;

    make(2000, "AsNeeded", false);
    for (const char* bar : {"ours", "basic"}) {
        SCOPED_TRACE(bar);
        QTest::mouseMove(&w.window(), at(bar, 50));
        w.grab();
        EXPECT_EQ(num(handle(bar), "opacity"), 0.75);
        QTest::mousePress(&w.window(), Qt::LeftButton, {}, at(bar, 50));
        w.grab();
        EXPECT_EQ(num(handle(bar), "opacity"), 0.75);
        QTest::mouseRelease(&w.window(), Qt::LeftButton, {}, at(bar, 50));
    }
    EXPECT_EQ(accessible_role(item("ours")), QAccessible::ScrollBar);
}

}  // namespace
}  // namespace brisquelle::testing
