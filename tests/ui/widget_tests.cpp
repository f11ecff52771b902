// The shared widgets inside the real window: Button, IconButton and the bell's badge, Icon's tint, Avatar and
// ToggleSwitch, through pointer, keys, accessibility actions and the pixels they draw.

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "fixtures/gui/animation_clock.h"
#include "navigation_test_support.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        // The widgets go over the window's own items, on a plain ground.
        w.mw().set_current_page(Page::Subscriptions);
    }
    bool press_action(QQuickItem* item) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
        if (face == nullptr || face->actionInterface() == nullptr) return false;
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }
    WindowUnderTest w;
};

TEST_F(Widgets, ButtonActivatesByClickKeysAndAccessibility) {
    QQuickItem* holder = w.create(QStringLiteral(
        "Item { property int passed: 0; width: 300; height: 100\n"
        "  Keys.onPressed: event => passed++\n"
        "  Button { objectName: 'b'; x: 10; y: 10; width: 90; height: 36; text: 'Fermer' } }"), 300, 300);
    QQuickItem* button = holder->childItems().first();
    QSignalSpy clicked(button, SIGNAL(clicked()));

    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(355, 328));
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(button->hasActiveFocus());
    EXPECT_EQ(button->property("border").value<QObject*>()->property("width").toInt(), 1);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) QTest::keyClick(&w.window(), key);
    EXPECT_EQ(clicked.count(), 4);
    QTest::keyClick(&w.window(), Qt::Key_A);
    EXPECT_EQ(clicked.count(), 4);
    EXPECT_EQ(holder->property("passed").toInt(), 1);
    EXPECT_TRUE(press_action(button));
    EXPECT_EQ(clicked.count(), 5);

    // Disabled: greyed, and neither pointer, keys nor the accessibility action do anything.
    button->setEnabled(false);
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0x1C, 0x20, 0x27));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(355, 328));
    QTest::keyClick(&w.window(), Qt::Key_Return);
    press_action(button);
    EXPECT_EQ(clicked.count(), 5);
}

TEST_F(Widgets, ButtonLooksAndPreferredWidths) {
    struct Case {
        const char* properties;
        QColor fill;
        QColor caption;
    };
    const Case cases[] = {
        {"", QColor(0x21, 0x25, 0x2D), QColor(0xF3, 0xF5, 0xF7)},
        {"primary: true", QColor(0x55, 0xDE, 0xC5), QColor(0x06, 0x23, 0x1F)},
        {"checked: true", QColor(0x2B, 0x4A, 0x46), QColor(0xF3, 0xF5, 0xF7)},
        {"primary: true; checked: true", QColor(0x55, 0xDE, 0xC5), QColor(0x06, 0x23, 0x1F)},
        {"enabled: false", QColor(0x1C, 0x20, 0x27), QColor(0x6F, 0x76, 0x83)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        QQuickItem* button = w.create(
            QStringLiteral("Button { width: 120; height: 32; text: 'Gérer'; %1 }").arg(c.properties), 300, 300);
        EXPECT_EQ(button->property("color").value<QColor>(), c.fill);
        EXPECT_EQ(button->property("radius").toReal(), 16);
        QQuickItem* caption = nullptr;
        for (QQuickItem* child : button->childItems()) {
            if (child->inherits("QQuickText")) caption = child;
        }
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->property("color").value<QColor>(), c.caption);
        delete button;
    }
    QFont font = w.window_font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    struct Width {
        const char* properties;
        qreal expected;
    };
    const Width widths[] = {
        {"", 32},
        {"icon: Icons.menu", 52},
        {"text: 'Charger 12 vidéos supplémentaires'",
         QFontMetricsF(font).horizontalAdvance(QStringLiteral("Charger 12 vidéos supplémentaires")) + 32},
    };
    for (const Width& c : widths) {
        SCOPED_TRACE(c.properties);
        QQuickItem* button = w.create(QStringLiteral("Button { height: 36; %1 }").arg(c.properties));
        EXPECT_NEAR(button->implicitWidth(), c.expected, 1.0);
        delete button;
    }
}

// The icon button is one item: it lights a disc under the pointer, takes a left press released inside its box,
// and, disabled, greys its icon and lets every click reach the item beneath.
TEST_F(Widgets, IconButtonHoverClicksAndDisabledState) {
    QQuickItem* holder = w.create(QStringLiteral(
        "Item { property int beneath: 0; width: 100; height: 100\n"
        "  MouseArea { anchors.fill: parent; onClicked: parent.beneath++ }\n"
        "  IconButton { x: 30; y: 30; icon: Icons.bell; accessible_label: 'Cloche' } }"), 400, 400);
    QQuickItem* button = holder->childItems().at(1);
    EXPECT_EQ(button->size(), QSizeF(40, 40));
    EXPECT_TRUE(button->childItems().isEmpty());
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicked(button, SIGNAL(clicked()));
    const QColor ground(0x0E, 0x10, 0x14);
    const QColor veil(0x2B, 0x2D, 0x31);  // "#1FFFFFFF" over the ground

    EXPECT_EQ(button->property("color").value<QColor>(), QColor(Qt::transparent));
    QTest::mouseMove(&w.window(), QPoint(450, 450));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(0xFF, 0xFF, 0xFF, 0x1F));
    QImage shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(433, 450), veil, 8));
    EXPECT_TRUE(near(shot.pixel(431, 431), ground)) << "a disc, not its box";
    EXPECT_TRUE(near(shot.pixel(426, 450), ground));
    QTest::mouseMove(&w.window(), QPoint(600, 600));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(Qt::transparent));
    EXPECT_TRUE(near(w.grab().pixel(433, 450), ground));

    struct Gesture {
        const char* name;
        Qt::MouseButton button;
        QPoint press;
        QPoint release;
        int clicks;
        int beneath;
    };
    const Gesture gestures[] = {
        {"inside", Qt::LeftButton, {450, 450}, {450, 450}, 1, 0},
        {"corner of the box", Qt::LeftButton, {431, 468}, {431, 468}, 1, 0},
        {"released outside", Qt::LeftButton, {450, 450}, {475, 450}, 0, 0},
        {"pressed beneath", Qt::LeftButton, {475, 450}, {450, 450}, 0, 1},
        {"right button", Qt::RightButton, {450, 450}, {450, 450}, 0, 0},
    };
    for (const bool enabled : {true, false}) {
        button->setEnabled(enabled);
        for (const Gesture& g : gestures) {
            SCOPED_TRACE(std::string(g.name) + (enabled ? "" : ", disabled"));
            clicked.clear();
            holder->setProperty("beneath", 0);
            QTest::mousePress(&w.window(), g.button, {}, g.press);
            QTest::mouseRelease(&w.window(), g.button, {}, g.release);
            EXPECT_EQ(clicked.count(), enabled ? g.clicks : 0);
            EXPECT_EQ(holder->property("beneath").toInt(), enabled ? g.beneath : int(g.button == Qt::LeftButton));
        }
    }

    // Disabled under the pointer: no veil, the grey icon, and the accessibility action does nothing.
    QTest::mouseMove(&w.window(), QPoint(450, 450));
    EXPECT_EQ(button->property("color").value<QColor>(), QColor(Qt::transparent));
    EXPECT_EQ(button->property("tint").value<QColor>(), QColor(0x6F, 0x76, 0x83));
    clicked.clear();
    press_action(button);
    EXPECT_EQ(clicked.count(), 0);
    button->setEnabled(true);
    EXPECT_EQ(button->property("tint").value<QColor>(), QColor(0xF3, 0xF5, 0xF7));
    EXPECT_TRUE(press_action(button));
    EXPECT_EQ(clicked.count(), 1);
}

// A controls-bar button shows the keyboard focus as a 2 px mint ring inside its edge, around the light icon.
TEST_F(Widgets, ControlsBarButtonRingsItsFocus) {
    QQuickItem* button =
        w.create(QStringLiteral("ControlsBarButton { icon: Icons.menu; accessible_label: 'Menu' }"), 600, 400);
    const QColor ground(0x0E, 0x10, 0x14);
    const QColor mint(0x55, 0xDE, 0xC5);
    const QColor light(0xF3, 0xF5, 0xF7);
    struct Probe {
        QPoint at;
        QColor focused;
        QColor unfocused;
    };
    const Probe probes[] = {
        {{1, 20}, mint, ground}, {{38, 20}, mint, ground}, {{20, 1}, mint, ground}, {{20, 38}, mint, ground},
        {{4, 20}, ground, ground}, {{1, 1}, ground, ground}, {{20, 20}, light, light},
    };
    button->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasActiveFocus());
    const QImage focused = w.grab();
    EXPECT_TRUE(keep_screenshot(focused.copy(590, 390, 60, 60),
                                QString::fromStdString("icon_button_ring_" + renderer_name())));
    button->setFocus(false);
    ASSERT_FALSE(button->hasActiveFocus());
    const QImage unfocused = w.grab();
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.at.x() << "," << p.at.y());
        EXPECT_TRUE(near(focused.pixel(QPoint(600, 400) + p.at), p.focused, 12));
        EXPECT_TRUE(near(unfocused.pixel(QPoint(600, 400) + p.at), p.unfocused, 12));
    }
}

// The header's bell carries the news badge in its upper right corner ("99+" above 99); no other button has one.
TEST_F(Widgets, BellShowsTheNewsCount) {
    QQuickItem* bell = w.find("news_button");
    auto badge = [&]() -> QQuickItem* {
        for (QQuickItem* child : bell->childItems()) {
            if (child->objectName() == QLatin1String("icon_button_badge")) return child;
        }
        return nullptr;
    };
    struct Case {
        int count;
        const char* text;
    };
    for (const Case& c : {Case{0, nullptr}, Case{-2, nullptr}, Case{7, "7"}, Case{99, "99"}, Case{100, "99+"}}) {
        SCOPED_TRACE(c.count);
        w.mw().set_news_count(c.count);
        QQuickItem* pill = badge();
        ASSERT_EQ(pill != nullptr, c.text != nullptr);
        if (pill == nullptr) continue;
        QQuickItem* label = pill->childItems().first();
        EXPECT_EQ(label->property("text").toString(), QString::fromLatin1(c.text));
        EXPECT_EQ(pill->width(), std::max<qreal>(label->implicitWidth() + 8, 18));
        EXPECT_EQ(pill->x(), 40 - pill->width() - 2);
        EXPECT_EQ(pill->y(), 2);
    }
    for (const char* name : {"menu_button", "settings_button"}) EXPECT_TRUE(w.find(name)->childItems().isEmpty());
}

// The picture's coverage in the tint, nothing around it: the menu strokes at y 7, 12 and 17 of the view box.
TEST_F(Widgets, IconPaintsItsCoverageInTheTint) {
    w.create(QStringLiteral("Icon { width: 48; height: 48; svg: Icons.menu; tint: '#FF0000' }"), 400, 400);
    w.create(QStringLiteral("Icon { width: 48; height: 24; svg: Icons.menu; tint: '#00FF00' }"), 500, 400);
    const QImage shot = w.grab();
    for (int row : {7, 12, 17}) EXPECT_TRUE(near(shot.pixel(400 + 24, 400 + row * 2), Qt::red, 12)) << row;
    EXPECT_TRUE(near(shot.pixel(400 + 24, 400 + 19), QColor(0x0E, 0x10, 0x14)));
    EXPECT_TRUE(near(shot.pixel(400 + 2, 400 + 14), QColor(0x0E, 0x10, 0x14)));
    // A wide box letterboxes the picture: 24 × 24 centred, so the strokes start at x 12 + 4.
    EXPECT_TRUE(near(shot.pixel(500 + 12 + 12, 400 + 12), Qt::green, 12));
    EXPECT_TRUE(near(shot.pixel(500 + 12 + 2, 400 + 12), QColor(0x0E, 0x10, 0x14)));
}

TEST_F(Widgets, AvatarShowsLogoOrInitial) {
    QImage logo(10, 20, QImage::Format_RGB32);
    logo.fill(QColor(0xFF, 0x80, 0x00));
    QQuickItem* avatar = w.create(QStringLiteral(
        "Avatar { width: 40; height: 40; initial: 'É'; color: '#3F6DB3' }"), 600, 400);
    QImage shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(600 + 20, 400 + 4), QColor(0x3F, 0x6D, 0xB3)));
    EXPECT_TRUE(near(shot.pixel(600 + 1, 400 + 1), QColor(0x0E, 0x10, 0x14)));

    avatar->setProperty("logo", logo);
    EXPECT_TRUE(near(w.grab().pixel(600 + 20, 400 + 36), QColor(0x3F, 0x6D, 0xB3)));  // no logo while has_logo false
    avatar->setProperty("has_logo", true);
    shot = w.grab();
    // A tall logo covers the disc (cropped, never letterboxed); the corners stay outside the disc.
    EXPECT_TRUE(near(shot.pixel(600 + 3, 400 + 20), QColor(0xFF, 0x80, 0x00), 30));
    EXPECT_TRUE(near(shot.pixel(600 + 20, 400 + 20), QColor(0xFF, 0x80, 0x00)));
    EXPECT_TRUE(near(shot.pixel(600 + 1, 400 + 1), QColor(0x0E, 0x10, 0x14)));
}

// The switch shows the value its host binds and asks for the other one: a click or the accessibility action
// reports `!checked`, and only the host's answer moves the knob.
TEST_F(Widgets, ToggleSwitchReportsOnlyUserChanges) {
    QQuickItem* alone = w.create(QStringLiteral("ToggleSwitch { accessible_label: 'Lecture automatique' }"), 400, 400);
    QSignalSpy asked(alone, SIGNAL(toggled(bool)));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(418, 410));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(418, 410));
    ASSERT_EQ(asked.count(), 2);
    EXPECT_EQ(asked[0][0].toBool(), true);
    EXPECT_EQ(asked[1][0].toBool(), true);
    EXPECT_FALSE(alone->property("checked").toBool()) << "the switch never sets its own value";
    delete alone;

    QQuickItem* toggle = w.create(QStringLiteral("ToggleSwitch { property bool value: false; checked: value; "
                                                 "onToggled: on => value = on }"),
                                  400, 400);
    QSignalSpy toggled(toggle, SIGNAL(toggled(bool)));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(418, 410));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(418, 410));
    ASSERT_EQ(toggled.count(), 2);
    EXPECT_EQ(toggled[0][0].toBool(), true);
    EXPECT_EQ(toggled[1][0].toBool(), false);
    EXPECT_FALSE(toggle->property("checked").toBool());

    // The knob slides over 120 ms of the animation clock.
    QQuickItem* knob = toggle->childItems().first();
    std::optional<AnimationClock> clock(std::in_place);
    toggle->setProperty("value", true);
    EXPECT_EQ(toggled.count(), 2);
    EXPECT_TRUE(toggle->property("checked").toBool()) << "the binding to the host's value holds";
    EXPECT_EQ(toggle->property("color").value<QColor>(), QColor(0x55, 0xDE, 0xC5));
    clock->advance_by(60ms);
    EXPECT_GT(knob->x(), 2);
    EXPECT_LT(knob->x(), 18);
    clock->advance_by(60ms);
    EXPECT_EQ(knob->x(), 18);
    clock.reset();
    EXPECT_TRUE(press_action(toggle));
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_EQ(toggled.count(), 3);
}

// The icon buttons press as a click does; the brand and the search button are buttons with no default action of
// their own (Qt lists a press for every button; here it does nothing). Qt 6.4 reports no disabled state for a Qt
// Quick item: the busy search button is disabled for the pointer only.
TEST_F(Widgets, HeaderAccessibleActions) {
    QSignalSpy navigated(&w.mw(), &MainWindow::navigate);
    QQuickItem* brand = w.find("brand");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(brand)->role(), QAccessible::Button);
    EXPECT_TRUE(press_action(brand));
    EXPECT_TRUE(press_action(w.find("settings_button")));
    ASSERT_EQ(navigated.count(), 1);
    EXPECT_EQ(navigated[0][0].value<Page>(), Page::Settings);

    QSignalSpy searched(&w.mw(), &MainWindow::search_requested);
    QQuickItem* button = w.find("search_button");
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
    EXPECT_EQ(face->role(), QAccessible::Button);
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        w.mw().set_search_busy(busy);
        EXPECT_EQ(face->text(QAccessible::Name), busy ? QStringLiteral("Recherche en cours") : QStringLiteral("Rechercher"));
        EXPECT_EQ(button->isEnabled(), !busy);
        EXPECT_TRUE(press_action(button));
        EXPECT_EQ(searched.count(), 0);
    }
}

// A screen reader reads the enabled state of the window's buttons (a rectangle made a button, the pill button, the
// round icon button): disabled while they cannot act, with the name, the role, the place in the accessible tree
// and the actions that Qt Quick gives them.
TEST_F(Widgets, ButtonsReportTheirEnabledStateToAssistiveTechnology) {
    const AssistiveTechnology listening;
    QQuickItem* field = w.find("search_field");
    QQuickItem* icon_holder = w.create(QStringLiteral("IconButton { icon: Icons.bell; accessible_label: 'Cloche' }"),
                                       400, 400);
    struct Case {
        const char* name;
        QQuickItem* item;
        std::function<void(bool)> set_enabled;
        const char* enabled_name;
        const char* disabled_name;
    };
    const Case cases[] = {
        {"search_button", w.find("search_button"), [&](bool on) { w.mw().set_search_busy(!on); }, "Rechercher",
         "Recherche en cours"},
        {"search_clear_button", w.find("search_clear_button"),
         [&](bool on) { field->setProperty("text", on ? QStringLiteral("jazz") : QString()); },
         "Effacer la recherche", "Effacer la recherche"},
        {"follow_button", w.find("follow_button"), [&](bool on) { w.mw().set_follow_busy(!on); }, "S’abonner",
         "Ajout en cours…"},
        {"icon button", icon_holder, [&](bool on) { icon_holder->setEnabled(on); }, "Cloche", "Cloche"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.item, nullptr);
        c.set_enabled(true);
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(c.item);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button);
        EXPECT_FALSE(face->state().disabled);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), c.enabled_name);
        EXPECT_TRUE(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Its parent lists it among its children.
        QAccessibleInterface* parent = face->parent();
        ASSERT_NE(parent, nullptr);
        const int index = parent->indexOfChild(face);
        EXPECT_GE(index, 0);
        EXPECT_EQ(parent->child(index), face);
        EXPECT_EQ(face->rect().size(), WindowUnderTest::scene_rect(*c.item).size().toSize());

        c.set_enabled(false);
        EXPECT_TRUE(face->state().disabled);
        EXPECT_FALSE(face->state().focusable);
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), c.disabled_name);
        c.set_enabled(true);
        EXPECT_FALSE(face->state().disabled);
    }
}

// An item whose Accessible object has no role yet leaves nothing beside it for each request of its interface, as
// Qt Quick makes one for every such item while the window is built, listening or not; a role set later that
// makes it a button still gives it the button's interface, with its disabled state.
TEST_F(Widgets, AccessibleObjectWithoutRoleIsWatchedWithoutObjectsOfItsOwn) {
    QQuickItem* item = w.create(QStringLiteral("Rectangle { width: 40; height: 20; property bool button: false; "
                                               "Accessible.role: button ? Accessible.Button : Accessible.NoRole; "
                                               "Accessible.name: 'Pavé' }"),
                                400, 400);
    ASSERT_NE(item, nullptr);
    QObject* attached = nullptr;
    for (QObject* child : item->children()) {
        if (std::strcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0) attached = child;
    }
    ASSERT_NE(attached, nullptr);
    for (int i = 0; i < 3; ++i) QAccessible::queryAccessibleInterface(item);
    EXPECT_TRUE(attached->children().isEmpty());

    item->setProperty("button", true);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Button);
    item->setEnabled(false);
    EXPECT_TRUE(face->state().disabled);
}

}  // namespace
}  // namespace brisquelle::testing
