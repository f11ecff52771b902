// The navigation inside the real window: entries and their count badge, the rail and the list with the followed
// channels, selection and keys, and the drawer over a 1000-px window.

#include <QKeyEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "navigation_test_support.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

ChannelItem channel(const QString& id, const QString& name) {
    return ChannelItem{id, name, name.trimmed().left(1).toUpper(), QColor(0x3A, 0x6E, 0xA5), {}, false};
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error(); }

    QQuickItem* panel() { return w.find("navigation_panel"); }
    QQuickItem* menu_entry(const char* name) { return descendant(panel(), name); }
    QPoint centre_of(QQuickItem* item) { return WindowUnderTest::scene_rect(*item).center().toPoint(); }
    // The y of a list cell inside the list's column.
    qreal list_y(const char* name) {
        for (QQuickItem* item : descendants(panel(), name)) return item->y();
        return -1;
    }

    WindowUnderTest w;
};

TEST_F(Navigation, BadgeTextsAndPositionsInRailListAndHeader) {
    struct Case {
        int count;
        const char* text;  // null: no badge
    };
    const Case cases[] = {{0, nullptr}, {-5, nullptr}, {1, "1"}, {99, "99"}, {100, "99+"}, {123456, "99+"}};
    for (bool rail : {false, true}) {
        w.mw().set_navigation_expanded(!rail);
        process_for(20ms);
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << (rail ? "rail " : "list ") << c.count);
            w.mw().set_news_count(c.count);
            QQuickItem* entry = rail ? descendants(panel(), "rail_entry").value(1) : menu_entry("menu_subscriptions");
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->property("label").toString(), QStringLiteral("Abonnements"));
            QQuickItem* badge = descendant(entry, "badge");
            if (c.text == nullptr) {
                EXPECT_EQ(badge, nullptr);
                if (!rail) {
                    EXPECT_EQ(descendant(entry, "inline_label")->width(), 216 - 60);
                }
                continue;
            }
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->position(), rail ? QPointF(34, 10) : QPointF(180, 10));
            EXPECT_EQ(badge->size(), QSizeF(26, 20));
            QQuickItem* text = descendant(badge, "badge_text");
            EXPECT_EQ(text->property("text").toString(), QString::fromUtf8(c.text));
            EXPECT_EQ(accessible_name(text), QString::fromUtf8(c.text));
            EXPECT_DOUBLE_EQ(text->x(), (26 - text->implicitWidth()) / 2);
            if (!rail) {
                EXPECT_EQ(descendant(entry, "inline_label")->width(), 216 - 92);
            }
        }
    }
    // The header's news button shows the same count with its own badge.
    w.mw().set_news_count(100);
    process_for(20ms);
    bool header_shows = false;
    for (QQuickItem* item : w.items(QString()))
        if (w.find("news_button")->isAncestorOf(item) && item->property("text").toString() == QStringLiteral("99+"))
            header_shows = true;
    EXPECT_TRUE(header_shows);
}

TEST_F(Navigation, ListColumnWithoutAndWithOneChannel) {
    QQuickItem* menu = w.find("navigation_panel");
    ASSERT_NE(menu_entry("menu_settings"), nullptr);
    EXPECT_EQ(list_y("menu_favorites"), 221);
    EXPECT_EQ(list_y("settings_divider"), 263);
    EXPECT_EQ(list_y("menu_settings"), 282);
    EXPECT_EQ(list_y("library_note"), 324);
    EXPECT_EQ(descendant(menu, "nav_menu")->property("list_height").toReal(), 368);
    EXPECT_EQ(descendant(menu, "channels_divider"), nullptr);
    EXPECT_EQ(descendant(menu, "channels_heading"), nullptr);

    // A name with markup stays plain text.
    w.mw().followed_channels()->update_rows({channel(QStringLiteral("UCx1"), QStringLiteral("<b>Chaîne</b> Un"))});
    process_for(20ms);
    EXPECT_EQ(list_y("channels_divider"), 263);
    EXPECT_EQ(list_y("channels_heading"), 282);
    EXPECT_EQ(descendant(menu, "channels_heading")->property("text").toString(), QStringLiteral("Abonnements"));
    EXPECT_EQ(list_y("channel_row"), 316);
    EXPECT_EQ(list_y("settings_divider"), 358);
    EXPECT_EQ(list_y("menu_settings"), 377);
    EXPECT_EQ(descendant(menu, "nav_menu")->property("list_height").toReal(), 463);
    QQuickItem* row = descendant(menu, "channel_row");
    EXPECT_EQ(row->size(), QSizeF(216, 40));
    QQuickItem* name = descendant(row, "channel_name");
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("<b>Chaîne</b> Un"));
    EXPECT_EQ(name->property("textFormat").toInt(), 0);  // Text.PlainText
    EXPECT_EQ(name->width(), 156);
    EXPECT_EQ(accessible_name(row), QStringLiteral("<b>Chaîne</b> Un"));
    EXPECT_EQ(accessible_role(row), QAccessible::Button);
    // The list's own cells sit at x 12, y 8 of the scrolled column, in window coordinates.
    EXPECT_EQ(WindowUnderTest::scene_rect(*row), QRectF(12, 56 + 8 + 316, 216, 40));

    EXPECT_TRUE(keep_screenshot(w.grab(), "navigation_list_" + QString::fromStdString(renderer_name())));

    QSignalSpy opened(&w.mw(), &MainWindow::view_channel_videos);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(30, 56 + 8 + 316 + 20));  // on the avatar
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened[0][0].toString(), QStringLiteral("UCx1"));

    // A logo arriving updates the row in place: the same row, the picture instead of the letter.
    QPointer<QQuickItem> kept = row;
    ChannelItem with_logo = channel(QStringLiteral("UCx1"), QStringLiteral("<b>Chaîne</b> Un"));
    with_logo.logo = QImage(48, 48, QImage::Format_ARGB32_Premultiplied);
    with_logo.logo.fill(QColor(0x55, 0xDE, 0xC5));
    with_logo.has_logo = true;
    w.mw().followed_channels()->update_rows({with_logo});
    process_for(20ms);
    EXPECT_EQ(descendant(menu, "channel_row"), kept.data());
    EXPECT_TRUE(near(w.grab().pixel(12 + 12 + 12, 56 + 8 + 316 + 20), QColor(0x55, 0xDE, 0xC5), 8));

    // The last channel gone: the section goes with it.
    w.mw().followed_channels()->update_rows({});
    process_for(20ms);
    EXPECT_EQ(list_y("settings_divider"), 263);
    EXPECT_EQ(descendant(menu, "channels_heading"), nullptr);
}

TEST_F(Navigation, SelectionFollowsThePageShown) {
    struct Case {
        Page page;
        bool settings_open;
        const char* selected;  // null: none
    };
    const Case cases[] = {
        {Page::Home, false, "menu_home"},         {Page::History, false, "menu_history"},
        {Page::Settings, true, "menu_settings"},  {Page::Home, true, "menu_settings"},
        {Page::ChannelVideos, false, nullptr},    {Page::Search, false, "menu_search"},
        {Page::Watch, false, nullptr},
    };
    const char* entries[] = {"menu_home", "menu_subscriptions", "menu_search", "menu_history", "menu_favorites",
                             "menu_settings"};
    for (const Case& c : cases) {
        SCOPED_TRACE(page_caption(c.page).toStdString());
        w.mw().set_current_page(c.page);
        w.mw().set_settings_open(c.settings_open);
        for (const char* entry : entries) {
            const bool expected = c.selected != nullptr && std::string(c.selected) == entry;
            EXPECT_EQ(menu_entry(entry)->property("selected").toBool(), expected) << entry;
            EXPECT_EQ(menu_entry(entry)->property("color").value<QColor>(),
                      expected ? QColor(0x21, 0x25, 0x2D) : QColor(Qt::transparent)) << entry;
        }
    }
    // The rail shows the same selection; a selected stacked entry at rest stays transparent.
    w.mw().set_settings_open(false);
    w.mw().set_current_page(Page::Favorites);
    w.mw().set_navigation_expanded(false);
    process_for(20ms);
    const auto rail = descendants(panel(), "rail_entry");
    ASSERT_EQ(rail.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rail[i]->property("selected").toBool(), i == 4);
        EXPECT_EQ(WindowUnderTest::scene_rect(*rail[i]), QRectF(4, 56 + 4 + 74 * i, 64, 74));
    }
    EXPECT_EQ(rail[4]->property("color").value<QColor>(), QColor(Qt::transparent));
    EXPECT_TRUE(keep_screenshot(w.grab(), "navigation_rail_" + QString::fromStdString(renderer_name())));
}

TEST_F(Navigation, EntriesTakeTabAndActivateOncePerPress) {
    QSignalSpy navigated(&w.mw(), &MainWindow::navigate);
    QQuickItem* home = menu_entry("menu_home");
    home->forceActiveFocus(Qt::TabFocusReason);
    EXPECT_EQ(descendant(home, "focus_ring")->property("border").value<QObject*>()->property("width").toInt(), 1);

    // Return, Enter and Space each activate once, whatever the modifiers; accepted.
    for (auto [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier}, std::pair{Qt::Key_Enter, Qt::KeypadModifier},
                                  std::pair{Qt::Key_Space, Qt::ShiftModifier}}) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? QStringLiteral(" ") : "\r");
        QCoreApplication::sendEvent(&w.window(), &press);
        EXPECT_TRUE(press.isAccepted()) << key;
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QCoreApplication::sendEvent(&w.window(), &release);
    }
    ASSERT_EQ(navigated.count(), 3);
    for (const auto& call : navigated) EXPECT_EQ(call[0].value<Page>(), Page::Home);

    // A held key repeats: still one activation.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r", true);
    QCoreApplication::sendEvent(&w.window(), &repeat);
    EXPECT_EQ(navigated.count(), 3);
    // A letter goes on to the enclosing elements, untaken.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(&w.window(), &letter);
    EXPECT_FALSE(letter.isAccepted());
    EXPECT_EQ(navigated.count(), 3);

    // Tab walks the entries in list order; the channel rows take no focus.
    w.mw().followed_channels()->update_rows({channel(QStringLiteral("UCx1"), QStringLiteral("Un"))});
    process_for(20ms);
    for (const char* next : {"menu_subscriptions", "menu_search", "menu_history", "menu_favorites", "menu_settings"}) {
        QTest::keyClick(&w.window(), Qt::Key_Tab);
        EXPECT_TRUE(menu_entry(next)->hasActiveFocus()) << next;
    }
    // The accessibility default action, without focus.
    EXPECT_TRUE(press_action(menu_entry("menu_search")));
    ASSERT_EQ(navigated.count(), 4);
    EXPECT_EQ(navigated[3][0].value<Page>(), Page::Search);
    EXPECT_EQ(accessible_role(menu_entry("menu_search")), QAccessible::Button);
    EXPECT_EQ(accessible_name(menu_entry("menu_search")), QStringLiteral("Recherche"));
}

TEST_F(Navigation, DrawerAtThousandWide) {
    w.resize(1000, 780);
    const QImage before = w.grab();
    w.mw().set_current_page(Page::Favorites);
    w.mw().set_news_count(120);
    w.mw().set_navigation_drawer_open(true);
    ASSERT_TRUE(w.exists("navigation_drawer"));
    const QImage shown = w.grab();
    // The scrim darkens what lies under it by 0x90 of black; the panel is #0E1014 below its list.
    for (QPoint at : {QPoint(600, 300), QPoint(990, 770), QPoint(400, 60)}) {
        const QRgb under = before.pixel(at);
        const QColor expected(qRed(under) * 111 / 255, qGreen(under) * 111 / 255, qBlue(under) * 111 / 255);
        EXPECT_TRUE(near(shown.pixel(at), expected, 3)) << at.x() << "," << at.y();
    }
    EXPECT_TRUE(near(shown.pixel(120, 700), QColor(0x0E, 0x10, 0x14), 1));
    EXPECT_TRUE(keep_screenshot(shown, "navigation_drawer_" + QString::fromStdString(renderer_name())));

    QQuickItem* drawer = w.find("navigation_drawer");
    // The rail under the scrim and the drawer's list show the same selection and badge.
    QQuickItem* favorites = descendant(drawer, "menu_favorites");
    EXPECT_TRUE(favorites->property("selected").toBool());
    EXPECT_TRUE(descendants(w.find("navigation_panel"), "rail_entry").value(4)->property("selected").toBool());
    EXPECT_EQ(descendant(descendant(descendant(drawer, "menu_subscriptions"), "badge"), "badge_text")
                  ->property("text").toString(), QStringLiteral("99+"));

    // Choosing an entry closes the drawer first, then navigates once.
    std::vector<std::pair<Page, bool>> calls;
    QObject::connect(&w.mw(), &MainWindow::navigate, &w.window(),
                     [&](Page page) { calls.emplace_back(page, w.mw().navigation_drawer_open()); });
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, centre_of(descendant(drawer, "menu_history")));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, Page::History);
    EXPECT_FALSE(calls[0].second);
    EXPECT_TRUE(process_until([&] { return !w.exists("navigation_drawer"); }));

    // A press on the product name closes it too (the scrim's touch area lies beneath).
    w.mw().set_navigation_drawer_open(true);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(130, 28));
    EXPECT_FALSE(w.mw().navigation_drawer_open());
    EXPECT_EQ(calls.size(), 1u);

    // Cinema mode suspends it; it comes back built anew.
    w.mw().set_navigation_drawer_open(true);
    w.mw().set_cinema_mode(true);
    EXPECT_TRUE(process_until([&] { return !w.exists("navigation_drawer"); }));
    w.mw().set_cinema_mode(false);
    EXPECT_TRUE(w.exists("navigation_drawer"));

    // The watch page shown: nothing selected in the drawer.
    w.mw().set_player_visible(true);
    process_for(20ms);
    EXPECT_FALSE(descendant(w.find("navigation_drawer"), "menu_favorites")->property("selected").toBool());

    // A followed channel: closes, then passes the id.
    w.mw().followed_channels()->update_rows({channel(QStringLiteral("UCz9"), QStringLiteral("Neuf"))});
    process_for(20ms);
    std::vector<std::pair<QString, bool>> opened;
    QObject::connect(&w.mw(), &MainWindow::view_channel_videos, &w.window(),
                     [&](const QString& id) { opened.emplace_back(id, w.mw().navigation_drawer_open()); });
    QTest::mouseClick(&w.window(), Qt::LeftButton, {},
                      centre_of(descendant(w.find("navigation_drawer"), "channel_row")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, QStringLiteral("UCz9"));
    EXPECT_FALSE(opened[0].second);
}

}  // namespace
}  // namespace brisquelle::testing
