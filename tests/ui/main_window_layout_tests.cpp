// The window's layout by width and state: header, navigation column, page area and content box, page
// switching and the player's box, read from the real items of the window and from the MainWindow outputs.

#include <QIcon>
#include <QTest>

#include <gtest/gtest.h>

#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// Drives one real window through MainWindow setters, resizes and mouse clicks, then reads item
// rectangles in window coordinates and the matching MainWindow outputs. Geometry is compared
// exactly, because the expected numbers follow from window width, header height, navigation column
// and insets. Two kinds of absence are told apart: parts that do not exist at all, and parts that
// exist but are hidden. State set early in a test, such as a video title or a busy flag, stays in
// force for the later steps, so the order of the setters is part of what is tested.
class MainWindowLayout : public MainWindowTest {};

// The numbers hang together: the navigation column ends at 240 and the content inset is 24, so
// content starts at 264, and it runs to the right edge, 1320 - 264 = 1056. Its top is the 56-px
// header plus the 56-px chip bar, 112. A changed header height or inset therefore moves several
// expectations at once.
TEST_F(MainWindowLayout, DefaultsAt1320By780) {
    EXPECT_EQ(w.window().width(), 1320);
    EXPECT_EQ(w.window().title(), QStringLiteral("Brisquelle"));
    // The emblem as icon: its mint disc at the centre right of a 64-px rendering.
    const QImage icon = w.window().icon().pixmap(64, 64).toImage();
    // An icon that failed to render gives a null image, and reading pixels from it would be
    // meaningless, so the test stops here.
    ASSERT_FALSE(icon.isNull());
    // The corner must be transparent, which shows that the emblem is drawn on a clear ground. The
    // green threshold of 150 on the next line leaves room for the way the disc is rasterised.
    EXPECT_EQ(qAlpha(icon.pixel(1, 1)), 0);
    EXPECT_GT(qGreen(icon.pixel(54, 32)), 150);
    EXPECT_EQ(w.mw().navigation_width(), 240.f);
    EXPECT_FALSE(w.mw().navigation_hidden());
    // The area is centred in the window: (1320 - 660) / 2 = 330. The button closes it on the
    // right, 330 + 660 - 64 = 926, while the box reaches 330 + 604 = 934, so box and button
    // overlap by 8 px.
    EXPECT_EQ(rect("search_area"), QRectF(330, 8, 660, 40));
    EXPECT_EQ(rect("search_box"), QRectF(330, 8, 604, 40));
    EXPECT_EQ(rect("search_button"), QRectF(926, 8, 64, 40));
    EXPECT_EQ(rect("content_box").topLeft(), QPointF(264, 112));
    EXPECT_EQ(rect("content_box").size(), QSizeF(1056, 780 - 112));
    EXPECT_EQ(rect("navigation_panel"), QRectF(0, 56, 240, 724));
    EXPECT_EQ(rect("menu_button"), QRectF(16, 8, 40, 40));
    // Both buttons are 40 px wide with 4 px between them, 1224 + 40 + 4 = 1268, and the second
    // ends at 1308, 12 px from the right edge.
    EXPECT_EQ(rect("news_button"), QRectF(1224, 8, 40, 40));
    EXPECT_EQ(rect("settings_button"), QRectF(1268, 8, 40, 40));
    EXPECT_EQ(rect("brand"), QRectF(64, 0, 150, 56));

    // One chip, "Tout", selected: mint with dark text.
    const auto chips = w.items(QStringLiteral("discover_chip"));
    ASSERT_EQ(chips.size(), 1);
    EXPECT_EQ(chips[0]->property("label").toString(), QStringLiteral("Tout"));
    EXPECT_TRUE(chips[0]->property("selected").toBool());
    EXPECT_EQ(chips[0]->property("color").value<QColor>(), QColor(0x55, 0xDE, 0xC5));
    // The chip sits 12 px down in the chip bar, 56 + 12 = 68, flush with the content box's left
    // edge.
    EXPECT_EQ(WindowUnderTest::scene_rect(*chips[0]).topLeft(), QPointF(264, 68));

    // Only the parts whose condition holds with the defaults exist.
    EXPECT_TRUE(w.exists("discover_chip_bar"));
    EXPECT_TRUE(w.exists("brand_title"));
    for (const char* absent : {"library_page_title", "library_page_count", "settings_page", "search_more_row",
                               "channel_videos_more_row", "subscriptions_banner", "now_playing_bar",
                               "loading_shimmer", "navigation_drawer", "notice_toast", "message_dialog",
                               "list_page", "grid_page", "subscriptions_page", "watch_page",
                               "player_pointer_area", "player_overlays", "player_controls_layer",
                               "mini_expand_button"}) {
        EXPECT_FALSE(w.exists(absent)) << absent;
    }
    // Unlike the names in the loop above, the player item exists from the start and is merely
    // hidden, so it is checked by visibility.
    EXPECT_FALSE(w.find("player")->isVisible());
}

// The window's one icon writer: the emblem rendered once at 64 logical pixels before the first show, still the
// window's icon after the first frames.
TEST_F(MainWindowLayout, EmblemIconHasOneWriter) {
    // Two grabs with the event loop running in between give a later writer the chance to replace
    // the icon before its sizes are read.
    w.grab();
    process_for(200ms);
    w.grab();
    const QList<QSize> sizes = w.window().icon().availableSizes();
    // The pixmap is stored in device pixels: a ratio of 1.25 gives 80, a ratio of 2 gives 128. A
    // second writer would show up as another size in the list, or as a different one.
    const int side = static_cast<int>(64 * w.window().devicePixelRatio());
    EXPECT_EQ(sizes, QList<QSize>{QSize(side, side)});
}

// Each breakpoint flips its values at the stated width and not one pixel before.
TEST_F(MainWindowLayout, BreakpointsFlipAsWritten) {
    struct Case {
        int width;
        float navigation;
        qreal inset, brand, search_x, search_width;
        bool title;
    };
    // The widths come in pairs around a breakpoint: 720 doubles the inset, 760 brings the brand
    // title, 792 the 72-px rail and 1312 the 240-px column. Below its cap of 660 the search area
    // is the window width less 228 without the title and less 338 with it, so it drops from 531 at
    // 759 to 760 - 338 = 422. The last row goes back to a narrow window, so values must also fall
    // again after having grown.
    const Case cases[] = {
        {719, 0, 12, 40, 114, 491, false},     {720, 0, 24, 40, 114, 492, false},
        {759, 0, 24, 40, 114, 531, false},     {760, 0, 24, 150, 222, 422, true},
        {791, 0, 24, 150, 222, 453, true},     {792, 72, 24, 150, 222, 454, true},
        {1311, 72, 24, 150, 325.5, 660, true}, {1312, 240, 24, 150, 326, 660, true},
        {640, 0, 12, 40, 114, 412, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // One window goes through all the widths, so each row also tests the change from the row
        // before it.
        w.resize(c.width, 780);
        EXPECT_EQ(w.mw().navigation_width(), c.navigation);
        EXPECT_EQ(rect("page_area").x(), c.navigation);
        EXPECT_EQ(rect("content_box").x(), c.navigation + c.inset);
        EXPECT_EQ(rect("discover_chip_bar").x(), c.navigation + c.inset);
        EXPECT_EQ(rect("brand").width(), c.brand);
        EXPECT_EQ(w.exists("brand_title"), c.title);
        EXPECT_EQ(rect("search_area"), QRectF(c.search_x, 8, c.search_width, 40));
        // The panel item is kept at zero width, so its visibility is what tells whether there is a
        // column.
        EXPECT_EQ(w.find("navigation_panel")->isVisible(), c.navigation > 0);
        // Compact covers the 72-px rail and the hidden column alike, since 0 is also below 100; of
        // the widths in the table, 240 alone gives the full form.
        EXPECT_EQ(w.find("navigation_panel")->property("compact").toBool(), c.navigation < 100);
    }
}

TEST_F(MainWindowLayout, MenuButtonFoldsTheWideColumnOrTogglesTheDrawer) {
    // The centre of the menu button at (16, 8) with a size of 40 by 40. The button stays there at
    // every width used in this test, so one point serves for all the clicks.
    const QPoint centre(36, 28);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, centre);
    EXPECT_FALSE(w.mw().navigation_expanded());
    EXPECT_EQ(w.mw().navigation_width(), 72.f);
    EXPECT_FALSE(w.mw().navigation_drawer_open());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(w.mw().navigation_width(), 240.f);

    // One pixel under the 1312 breakpoint the same click opens the drawer instead, and the
    // expanded flag must stay as it was.
    w.resize(1311, 780);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(w.mw().navigation_drawer_open());
    EXPECT_TRUE(w.exists("navigation_drawer"));
    EXPECT_TRUE(w.mw().navigation_expanded());

    // The watch page shown: the drawer even from 1312, and no column.
    w.resize(1320, 780);
    // The drawer is closed first, so that finding it open after the next click proves that this
    // click opened it.
    w.mw().set_navigation_drawer_open(false);
    w.mw().set_player_visible(true);
    // The column gives up its width although the window is wide enough for 240 px and the expanded
    // flag is still set.
    EXPECT_EQ(w.mw().navigation_width(), 0.f);
    EXPECT_TRUE(w.mw().navigation_hidden());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, centre);
    EXPECT_TRUE(w.mw().navigation_drawer_open());
    EXPECT_TRUE(w.mw().navigation_expanded());
}

// What each page title shows: the page, the parts above it and where its content box starts.
TEST_F(MainWindowLayout, PageTable) {
    struct Case {
        Page page;
        const char* shown;
        qreal top;
        bool chips, library;
    };
    // The `top` value is the height of the part above the content: 56 for the chip bar, 64 for the
    // library title, 0 for neither. With the header added, Home starts at 112, History at 120 and
    // Subscriptions at 56. Several pages share one item: three show the list page, two the grid
    // page.
    const Case cases[] = {
        {Page::Home, "home_page", 56, true, false},
        {Page::Search, "list_page", 56, true, false},
        {Page::History, "list_page", 64, false, true},
        {Page::Favorites, "list_page", 64, false, true},
        {Page::Subscriptions, "subscriptions_page", 0, false, false},
        {Page::ChannelVideos, "grid_page", 64, false, true},
        {Page::Watch, "grid_page", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(page_caption(c.page).toStdString());
        w.mw().set_current_page(c.page);
        // A page not shown yet is not made yet.
        for (const char* page : {"home_page", "list_page", "grid_page", "subscriptions_page"}) {
            QQuickItem* item = w.find(page);
            // A missing item and a hidden one both count as not shown. Pages made by earlier rows
            // remain in the scene, so existence alone would give wrong answers from the second row
            // on.
            EXPECT_EQ(item != nullptr && item->isVisible(), std::string(page) == c.shown) << page;
        }
        EXPECT_EQ(rect("content_box").y(), 56 + c.top);
        EXPECT_EQ(w.exists("discover_chip_bar"), c.chips);
        EXPECT_EQ(w.exists("library_page_title"), c.library);
        EXPECT_EQ(w.exists("library_page_count"), c.library);
    }
}

TEST_F(MainWindowLayout, ListPageTextsAndBusyFlags) {
    struct Case {
        Page page;
        const char* title;
        const char* text;
        qreal thumbnail;
        bool busy_with_search;
    };
    const char* status = "La recherche a dépassé 55 secondes. Vérifiez la connexion puis réessayez.";
    const char* local = "Vos vidéos apparaîtront ici, sur cet appareil uniquement.";
    const Case cases[] = {
        {Page::Search, "Que voulez-vous regarder ?", status, 420, true},
        {Page::History, "Votre historique est vide", local, 280, false},
        {Page::Favorites, "Aucun favori pour le moment", local, 280, false},
    };
    // The status text and the search flag are set once and stay on through the whole loop, so the
    // History and Favorites rows show that neither leaks into the library pages.
    w.mw().set_status_text(QString::fromUtf8(status));
    w.mw().set_search_busy(true);
    QQuickItem* list = nullptr;
    for (const Case& c : cases) {
        SCOPED_TRACE(page_caption(c.page).toStdString());
        w.mw().set_current_page(c.page);
        if (list == nullptr) list = w.find("list_page");  // made on its first show, then kept
        // The same pointer is expected on each page: a single list item is reused with other texts
        // and thumbnail widths, not rebuilt. Code holding this pointer relies on that.
        ASSERT_EQ(w.find("list_page"), list);
        EXPECT_EQ(list->property("empty_title").toString(), QString::fromUtf8(c.title));
        EXPECT_EQ(list->property("empty_text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(list->property("thumbnail_max_width").toReal(), c.thumbnail);
        EXPECT_EQ(list->property("loading").toBool(), c.busy_with_search);
    }
    w.mw().set_current_page(Page::ChannelVideos);
    QQuickItem* grid = w.find("grid_page");
    ASSERT_NE(grid, nullptr);
    // The search flag is still on here, so this also shows that the grid does not react to it.
    EXPECT_FALSE(grid->property("loading").toBool());
    w.mw().set_subscriptions_busy(true);
    EXPECT_TRUE(grid->property("loading").toBool());
    // The first flag is cleared before the second is set, so that each is seen to turn the loading
    // state on by itself.
    w.mw().set_subscriptions_busy(false);
    w.mw().set_channel_videos_loading(true);
    EXPECT_TRUE(grid->property("loading").toBool());
    // The load-more room is kept while the channel's videos load, the row itself only while more exist.
    EXPECT_EQ(rect("content_box").height(), 780 - 56 - 64 - 52);
    EXPECT_FALSE(w.exists("channel_videos_more_row"));
    w.mw().set_channel_videos_has_more(true);
    // The channel flag is still set, so the row carries its loading text as soon as it appears.
    EXPECT_EQ(w.find("channel_videos_more_row")->property("text").toString(),
              QStringLiteral("Chargement des vidéos…"));
}

TEST_F(MainWindowLayout, SettingsAndWatchPageReplaceThePages) {
    // The two values that could show a load-more row and a banner are set beforehand; their
    // absence below is then due to the settings page and not to missing content.
    w.mw().set_search_has_more(true);
    w.mw().set_subscriptions_status_text(QStringLiteral("Abonnement supprimé ; lecture inchangée."));
    w.mw().set_current_page(Page::Settings);
    w.mw().set_settings_open(true);
    EXPECT_TRUE(w.exists("settings_page"));
    EXPECT_FALSE(w.find("page_stack")->isVisible());
    EXPECT_FALSE(w.exists("search_more_row"));
    EXPECT_FALSE(w.exists("subscriptions_banner"));
    // An empty range, start equal to end, reports that no row is in view while the settings cover
    // the pages.
    EXPECT_EQ(w.mw().first_visible_row(), 0.f);
    EXPECT_EQ(w.mw().visible_row_end(), 0.f);

    w.mw().set_settings_open(false);
    w.mw().set_current_page(Page::Home);
    w.mw().set_player_visible(true);
    EXPECT_FALSE(w.find("page_area")->isVisible());
    EXPECT_TRUE(w.find("watch_page")->isVisible());
    // The watch page takes the full width, with no navigation column, and all the height under the
    // header: 780 - 56 = 724.
    EXPECT_EQ(rect("watch_page"), QRectF(0, 56, 1320, 724));
    EXPECT_TRUE(w.find("player")->isVisible());
    // The player's parts are made on its first show, the mini-player's buttons on the first mini-player; then
    // they are kept.
    for (const char* made : {"player_pointer_area", "player_overlays", "player_controls_layer"}) {
        EXPECT_TRUE(w.exists(made)) << made;
    }
    EXPECT_FALSE(w.exists("mini_expand_button"));
    // The title has to be set before the player is hidden: a title with the large player hidden is
    // what makes the mini-player. Clearing the title further down ends it.
    w.mw().set_current_video_title(QStringLiteral("Une vidéo"));
    w.mw().set_player_visible(false);
    EXPECT_TRUE(w.exists("mini_expand_button"));
    w.mw().set_current_video_title(QString());
    EXPECT_FALSE(w.find("player")->isVisible());
    // The player is hidden by now, yet its parts must still exist, so showing it again reuses
    // them.
    for (const char* kept : {"player_pointer_area", "player_overlays", "player_controls_layer",
                             "mini_expand_button"}) {
        EXPECT_TRUE(w.exists(kept)) << kept;
    }
}

TEST_F(MainWindowLayout, MiniPlayerAndNowPlayingBarAt1000By800) {
    w.resize(1000, 800);
    w.mw().set_current_video_title(QStringLiteral("Concert au parc"));
    w.mw().set_current_video_channel(QStringLiteral("Chaîne du parc"));
    // The outputs follow at once, before any frame is drawn.
    EXPECT_EQ(w.mw().video_display_width(), 400.f);
    EXPECT_EQ(w.mw().video_display_height(), 225.f);
    EXPECT_EQ(w.mw().video_display_x(), 584.f);
    EXPECT_EQ(w.mw().video_display_y(), 499.f);
    EXPECT_EQ(rect("player"), QRectF(584, 499, 400, 225));
    EXPECT_EQ(rect("now_playing_bar"), QRectF(584, 724, 400, 60));

    int shown = 0;
    QObject::connect(&w.mw(), &MainWindow::show_player, [&] { ++shown; });
    // The point lies inside the now-playing bar, which spans 584 to 984 across and 724 to 784
    // down.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(700, 760));
    EXPECT_EQ(shown, 1);

    w.mw().set_current_video_title(QString());
    EXPECT_FALSE(w.exists("now_playing_bar"));
    EXPECT_FALSE(w.find("player")->isVisible());
}

TEST_F(MainWindowLayout, CinemaCoversTheWindow) {
    w.mw().set_player_visible(true);
    // The drawer is opened before cinema mode, so that its absence there and its return afterwards
    // show that cinema mode suppresses it without clearing the flag.
    w.mw().set_navigation_drawer_open(true);
    w.mw().set_cinema_mode(true);
    EXPECT_EQ(rect("player"), QRectF(0, 0, 1320, 780));
    EXPECT_EQ(w.mw().video_display_width(), 1320.f);
    EXPECT_FALSE(w.find("header")->isVisible());
    EXPECT_FALSE(w.find("body")->isVisible());
    EXPECT_FALSE(w.exists("navigation_drawer"));
    // The window's own ground colour changes too, not just the items above it, and must return to
    // the dark grey on leaving.
    EXPECT_EQ(w.window().color(), QColor(Qt::black));
    w.mw().set_cinema_mode(false);
    EXPECT_TRUE(w.exists("navigation_drawer"));
    EXPECT_EQ(w.window().color(), QColor(0x0E, 0x10, 0x14));
}

TEST_F(MainWindowLayout, ContentBoxNeverNegativeAndBudgetsItsRows) {
    w.mw().set_current_page(Page::Search);
    w.mw().set_search_has_more(true);
    w.mw().set_subscriptions_status_text(QStringLiteral("Identification de la chaîne de cette vidéo…"));
    // Header 56, chip bar 56, load-more room 52 and banner room 28 are taken off 780, which leaves
    // 588. A new part above or below the content has to be taken off in the same way.
    EXPECT_EQ(rect("content_box").height(), 780 - 56 - 56 - 52 - 28);
    w.mw().set_current_page(Page::History);
    // The minimum is lifted first, so that it does not stand in the way of a height of 100.
    w.window().setMinimumHeight(0);
    w.resize(700, 100);
    // Header and library title alone need 56 + 64 = 120 of the 100 px, so the plain subtraction
    // would be negative and the result must stop at 0.
    EXPECT_EQ(rect("content_box").height(), 0);
}

// Screenshots of the window at three widths, checked at the header, the first chip and the news badge.
TEST_F(MainWindowLayout, Screenshots) {
    // The badge probed at the end of the loop needs a count above zero.
    w.mw().set_news_count(3);
    for (int width : {640, 1000, 1320}) {
        SCOPED_TRACE(width);
        w.resize(width, 780);
        const QImage shot = w.grab();
        ASSERT_FALSE(shot.isNull());
        // The file name holds the renderer and the width, so shots from different renderers or
        // widths do not overwrite each other.
        EXPECT_TRUE(keep_screenshot(
            shot, QString::fromStdString("main_window_" + renderer_name() + "_" + std::to_string(width))));
        // This point lies 24 px left of the bell button and near the top edge, where the bare
        // header ground shows.
        EXPECT_TRUE(near(shot.pixel(width - 120, 4), QColor(0x0E, 0x10, 0x14)));
        // The "Tout" chip's fill, left of its label.
        const QRectF chip =
            WindowUnderTest::scene_rect(*w.items(QStringLiteral("discover_chip")).first());
        EXPECT_TRUE(near(shot.pixel(int(chip.x()) + 4, int(chip.center().y())), QColor(0x55, 0xDE, 0xC5)));
        // The news badge in the bell button's upper right corner.
        EXPECT_TRUE(near(shot.pixel(width - 96 + 23, 8 + 11), QColor(0x55, 0xDE, 0xC5), 30));
    }
}

}  // namespace
}  // namespace brisquelle::testing
