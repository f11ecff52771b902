// Every callback of the window's embedded parts ends in one MainWindow callback with the arguments passed on
// (and a list kind added where the part shows `video_list` or the up-next list); header gestures likewise.

#include <QClipboard>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

// Raises signals on the QML parts by name and checks with a signal spy that one MainWindow
// callback fires with the expected arguments and types. A table of rows holds part, signal,
// arguments and result; `raise` finds and emits the signal, and `signature_of` builds the text the
// spy needs to listen. All rows run on one window, so values left behind by earlier rows are
// checked after the loop. A second test does the same for the header, mostly with real mouse
// clicks.
struct Relay {
    const char* part;      // object name of the embedded part
    const char* signal;    // its callback
    QVariantList args;     // raised with
    const char* callback;  // the MainWindow callback expected once
    QVariantList expected;
};

// Raises a QML-declared signal of `part` with `args`, converted to the signal's own parameter types.
bool raise(QObject& part, const char* name, const QVariantList& args) {
    // Signals declared in QML have no C++ member to call, so they are found by name in the
    // object's runtime description, which lists inherited methods too.
    const QMetaObject* meta = part.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal || method.name() != name) continue;
        // A signal of the same name with another number of parameters is passed over, so a row
        // with too many or too few arguments ends in `false` and does not emit.
        if (method.parameterCount() != args.size()) continue;
        // QGenericArgument holds just a pointer to the value. This copy owns the converted values
        // and must live until the invoke below is done.
        QVariantList converted = args;
        // Four slots set the upper limit for `args`; the longest row uses three. Slots left
        // unfilled stay empty and are ignored by the invoke.
        QGenericArgument a[4];
        for (int p = 0; p < args.size(); ++p) {
            // The conversion comes before the address is taken, since it can replace the stored
            // value; the type name and the data then describe the same type.
            converted[p].convert(method.parameterMetaType(p));
            a[p] = QGenericArgument(method.parameterMetaType(p).name(), converted[p].constData());
        }
        // A direct connection runs the handlers before this returns, so callers can read the spy
        // at once without running the event loop.
        return method.invoke(&part, Qt::DirectConnection, a[0], a[1], a[2], a[3]);
    }
    // Reached when no signal has this name and parameter count; the callers assert on the result,
    // so a renamed signal fails clearly.
    return false;
}

// The signature of the signal `name` with `count` parameters, for QSignalSpy.
QByteArray signature_of(const QObject& object, const char* name, qsizetype count) {
    const QMetaObject* meta = object.metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() == QMetaMethod::Signal && method.name() == name && method.parameterCount() == count) {
            // The leading "2" is the mark that Qt's SIGNAL macro puts before a signature, and
            // QSignalSpy expects it in its string form.
            return "2" + method.methodSignature();
        }
    }
    // An unknown callback gives an empty signature, which leaves the spy invalid and stops the row
    // at its validity check.
    return {};
}

TEST(MainWindowRelays, EveryPartCallbackReachesItsMainWindowCallback) {
    WindowUnderTest w;
    ASSERT_TRUE(w.ok()) << w.error();
    const QPointF at(500, 300);
    // Each page and the watch page are made on their first show: show each once, then come back home.
    for (Page page : {Page::Search, Page::Subscriptions, Page::ChannelVideos, Page::Home}) {
        // The order ends with Home, so the rows start from the home page with all four page items
        // made. Without this tour `find` would return null for a page that was not yet shown.
        w.mw().set_current_page(page);
    }
    // Showing the player once makes the watch page and the player's parts. It is hidden again with
    // no video title set, so no mini-player is active during the table.
    w.mw().set_player_visible(true);
    w.mw().set_player_visible(false);
    const QString url = QStringLiteral("https://www.youtube.com/watch?v=abc");
    // The copy row sends no argument itself; the window adds this address to the callback.
    w.mw().set_current_video_url(url);
    using enum MainWindow::ListKind;
    // The enum is wrapped with its own type, because the loop compares types as well as values.
    const auto kind = [](MainWindow::ListKind k) { return QVariant::fromValue(k); };
    // The navigation's QML parts carry a page as its number; the window's callback, as the Page.
    const QVariant favorites = QVariant::fromValue(Page::Favorites);
    // In home and subscriptions rows the first number picks the section and becomes a list kind: 2
    // gives News, 1 Resume, 3 Discover, 5 Live and 4 Latest, while the row index passes through
    // unchanged. Menu rows also carry a point, which the callback drops and the window keeps.
    // Player values go in as doubles and come out as floats. A new callback in a part needs a row
    // here to be covered.
    const std::vector<Relay> relays = {
        {"grid_page", "item_clicked", {3}, "play_result", {3}},
        {"grid_page", "item_favorite_clicked", {3}, "tile_favorite_toggled", {3}},
        {"grid_page", "item_channel_clicked", {3}, "item_channel_requested", {kind(Results), 3}},
        {"grid_page", "item_more", {3, at}, "video_menu_requested", {kind(Results), 3}},
        {"list_page", "item_clicked", {4}, "play_result", {4}},
        {"list_page", "item_favorite_clicked", {4}, "tile_favorite_toggled", {4}},
        {"list_page", "item_channel_clicked", {4}, "item_channel_requested", {kind(Results), 4}},
        {"list_page", "item_more", {4, at}, "video_menu_requested", {kind(Results), 4}},
        {"home_page", "mark_all_seen", {}, "mark_all_seen", {}},
        {"home_page", "item_channel_clicked", {2, 5}, "item_channel_requested", {kind(News), 5}},
        {"home_page", "item_favorite_clicked", {1, 4}, "item_favorite_toggled", {kind(Resume), 4}},
        {"home_page", "item_more", {3, 1, at}, "video_menu_requested", {kind(Discover), 1}},
        {"home_page", "discover_requested", {}, "home_discover_requested", {}},
        {"home_page", "discover_item_clicked", {7}, "home_discover_item_clicked", {7}},
        {"home_page", "item_clicked", {true, 2}, "home_item_clicked", {true, 2}},
        {"home_page", "refresh", {}, "home_refresh", {}},
        {"home_page", "open_subscriptions", {}, "navigate", {QVariant::fromValue(Page::Subscriptions)}},
        {"subscriptions_page", "mark_all_seen", {}, "mark_all_seen", {}},
        {"subscriptions_page", "follow_submitted", {QStringLiteral("@chaine")}, "follow_channel_submitted",
         {QStringLiteral("@chaine")}},
        {"subscriptions_page", "item_channel_clicked", {5, 1}, "item_channel_requested", {kind(Live), 1}},
        {"subscriptions_page", "item_favorite_clicked", {4, 2}, "item_favorite_toggled", {kind(Latest), 2}},
        {"subscriptions_page", "item_more", {4, 0, at}, "video_menu_requested", {kind(Latest), 0}},
        {"subscriptions_page", "live_item_clicked", {1}, "subscriptions_live_item_clicked", {1}},
        {"subscriptions_page", "latest_item_clicked", {2}, "subscriptions_latest_item_clicked", {2}},
        {"subscriptions_page", "refresh", {}, "home_refresh", {}},
        {"subscriptions_page", "unsubscribe", {QStringLiteral("UC1")}, "unsubscribe_channel",
         {QStringLiteral("UC1")}},
        {"subscriptions_page", "view_videos", {QStringLiteral("UC2")}, "view_channel_videos",
         {QStringLiteral("UC2")}},
        {"watch_page", "autoplay_toggled", {false}, "autoplay_toggled", {false}},
        {"watch_page", "copy_link", {}, "copy_link", {url}},
        {"watch_page", "favorite_toggled", {}, "watch_favorite_toggled", {}},
        {"watch_page", "channel_videos_requested", {}, "watch_channel_requested", {}},
        {"watch_page", "follow_toggled", {}, "toggle_watch_channel", {}},
        {"watch_page", "suggestion_clicked", {4}, "watch_list_item_clicked", {4}},
        {"watch_page", "suggestion_channel_clicked", {4}, "item_channel_requested", {kind(UpNext), 4}},
        {"watch_page", "suggestion_favorite_clicked", {4}, "item_favorite_toggled", {kind(UpNext), 4}},
        {"watch_page", "suggestion_more", {4, at}, "video_menu_requested", {kind(UpNext), 4}},
        {"player", "autoplay_toggled", {true}, "autoplay_toggled", {true}},
        {"player", "hide_requested", {}, "hide_player", {}},
        {"player", "stop_requested", {}, "stop_playback", {}},
        {"player", "pointer_visibility_changed", {true}, "pointer_visibility_changed", {true}},
        {"player", "cinema_toggle", {}, "cinema_toggle", {}},
        {"player", "cinema_leave", {}, "cinema_leave", {}},
        {"player", "input_trace", {QStringLiteral("player.key k")}, "input_trace", {QStringLiteral("player.key k")}},
        {"player", "next_video", {}, "play_up_next", {}},
        {"player", "pause_toggle", {}, "pause_toggle", {}},
        {"player", "quality_chosen", {QStringLiteral("720p")}, "quality_changed", {QStringLiteral("720p")}},
        {"player", "back_to_live", {}, "back_to_live", {}},
        {"player", "seek_requested", {12.5}, "seek", {12.5f}},
        {"player", "mute_changed", {true}, "mute_changed", {true}},
        {"player", "volume_set", {35.0}, "volume_set", {35.f}},
        {"player", "speed_changed", {1.5}, "speed_changed", {1.5f}},
        {"player", "mini_player_button", {}, "hide_player", {}},
        {"navigation_panel", "navigate", {static_cast<int>(Page::Favorites)}, "navigate", {favorites}},
        {"navigation_panel", "open_channel", {QStringLiteral("UC3")}, "view_channel_videos",
         {QStringLiteral("UC3")}},
    };
    for (const Relay& r : relays) {
        SCOPED_TRACE(std::string(r.part) + "." + r.signal);
        QObject* part = w.find(r.part);
        ASSERT_NE(part, nullptr);
        // A new spy for each row starts from a count of zero, so a signal relayed twice fails in
        // its own row. The number of expected values also selects the signature.
        QSignalSpy spy(&w.mw(), signature_of(w.mw(), r.callback, r.expected.size()).constData());
        ASSERT_TRUE(spy.isValid());
        ASSERT_TRUE(raise(*part, r.signal, r.args));
        ASSERT_EQ(spy.count(), 1);
        const QVariantList got = spy.takeFirst();
        ASSERT_EQ(got.size(), r.expected.size());
        for (int i = 0; i < got.size(); ++i) {
            // Types are compared on their own, because QVariant treats numbers of different types
            // as equal: 12.5 as a double equals 12.5 as a float.
            EXPECT_EQ(got[i].metaType(), r.expected[i].metaType()) << i;
            EXPECT_EQ(got[i], r.expected[i]) << i;
        }
    }
    // The values shared with the player and the watch page are the window's own.
    EXPECT_TRUE(w.mw().autoplay_enabled());
    EXPECT_TRUE(w.mw().muted());
    EXPECT_EQ(w.mw().volume(), 35.f);
    // The value came from the player, went to the window and is read back from the player, so the
    // sharing works in both directions.
    EXPECT_EQ(w.find("player")->property("volume").toReal(), 35.0);
    // The copy row did more than raise its callback: it also put the address on the clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);
    // The point dropped from the menu callbacks ends up here; all menu rows use the same one,
    // (500, 300).
    EXPECT_EQ(w.window().property("video_menu_x").toReal(), at.x());
    EXPECT_EQ(w.window().property("video_menu_y").toReal(), at.y());

    // The mini-player button brings the player back while the small player shows.
    w.mw().set_current_video_title(QStringLiteral("Essai"));
    QSignalSpy shown(&w.mw(), &MainWindow::show_player);
    ASSERT_TRUE(raise(*w.find("player"), "mini_player_button", {}));
    EXPECT_EQ(shown.count(), 1);
    // This signal has no row in the table, as its effect is read from a window property and not
    // from a callback.
    ASSERT_TRUE(raise(*w.find("player"), "wide_layout_button", {}));
    EXPECT_TRUE(w.mw().wide_watch_layout());
}

TEST(MainWindowRelays, HeaderGestures) {
    WindowUnderTest w;
    ASSERT_TRUE(w.ok()) << w.error();
    QSignalSpy navigated(&w.mw(), &MainWindow::navigate);
    // The three points are inside the brand, which starts at 64, and at the centres of the two
    // right-hand buttons: 1224 + 20 and 1268 + 20. They hold for the default width of 1320.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(80, 28));     // brand
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(1244, 28));   // bell
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(1288, 28));   // gear
    // The entries are indexed right after this, so a missing click must stop the test here.
    ASSERT_EQ(navigated.count(), 3);
    EXPECT_EQ(navigated[0][0].value<Page>(), Page::Home);
    EXPECT_EQ(navigated[1][0].value<Page>(), Page::Subscriptions);
    EXPECT_EQ(navigated[2][0].value<Page>(), Page::Settings);

    // The query goes out exactly as typed, by the box or by the button, never while a search runs.
    QSignalSpy searched(&w.mw(), &MainWindow::search_requested);
    QObject* box = w.find("search_box");
    // Outer spaces and a tag are included, so that any trimming or escaping on the way would
    // change the text received.
    box->setProperty("text", QStringLiteral("  chat <b> "));
    ASSERT_TRUE(raise(*box, "submitted", {}));
    // The centre of the search button, 926 + 64 / 2 = 958 and 8 + 40 / 2 = 28.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(958, 28));
    ASSERT_EQ(searched.count(), 2);
    EXPECT_EQ(searched[0][0].toString(), QStringLiteral("  chat <b> "));
    EXPECT_EQ(searched[1][0].toString(), QStringLiteral("  chat <b> "));
    w.mw().set_search_busy(true);
    ASSERT_TRUE(raise(*box, "submitted", {}));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(958, 28));
    // The count is still the 2 from before, so neither the box nor the button sent anything while
    // the search was busy.
    EXPECT_EQ(searched.count(), 2);
    QQuickItem* magnifier = w.find("search_button")->childItems().first();
    // The busy state is visible as well: the icon, the button's first child, turns grey.
    EXPECT_EQ(magnifier->property("tint").value<QColor>(), QColor(0x6F, 0x76, 0x83));

    // The news badge follows the count.
    w.mw().set_news_count(120);
    QQuickItem* bell = w.find("news_button");
    // The bell receives the full count of 120; any shortening for display is not applied to this
    // property.
    EXPECT_EQ(bell->property("badge_count").toInt(), 120);
}

}  // namespace
}  // namespace brisquelle::testing
