// The subscriptions page's tiles in the real window: live and latest rows built by the home controller from a
// real library, the callbacks each tile raises with its list kind through the window, the visible range for
// the thumbnails, and screenshots at three widths with their pixels checked.

#include "core/controllers/home_page.h"
#include "navigation_test_support.h"
#include "subscriptions_support.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

class SubscriptionsTiles : public SubscriptionsPageFixture {
protected:
    HomeContext home() { return HomeContext{home_state_, w.mw(), library_, thumbnails_}; }
    // Two feed items of channel 1, "liveVideo01" and "feedVideo01", published 14/11/2023 and 13/11/2023.
    void cache_two_items_of_channel_1() {
        testing_library::exec(library_, fmt::format(
            "INSERT INTO videos VALUES('liveVideo01','Direct','Chaîne n°1','t'),('feedVideo01','Vidéo','Chaîne n°1','t');"
            "INSERT INTO subscription_items VALUES('liveVideo01','{0}',1699999000,1699999000,0,0),"
            "('feedVideo01','{0}',1699900000,1699999000,0,0)",
            channel_id(1)));
    }
    // The live worker's answer for one channel.
    template <class Answer>
    void answer(const std::string& channel, Answer entries) {
        ASSERT_EQ(live_results_.try_send(LiveCheckResult{channel, std::move(entries)}), SendOutcome::Sent);
    }

    ManualClock clock_;
    FeedJobQueue feed_jobs_{1};
    FeedResultQueue feed_results_{1};
    LiveJobQueue live_jobs_{1};
    LiveResultQueue live_results_{4};
    HomeThumbnails thumbnails_;
    HomeState home_state_{HomeQueues{&feed_jobs_, &feed_results_, &live_jobs_, &live_results_}, clock_,
                          [] { return std::int64_t{1'700'000'000}; },
                          [](const std::string&, std::uint64_t, const CancelFlag*) -> Result<std::vector<VideoEntry>> {
                              return error("Aucune vidéo trouvée pour cette recherche.");
                          }};
};

VideoEntry live_entry(const std::string& id, const std::string& channel, const std::string& channel_id) {
    VideoEntry entry;
    entry.id = id;
    entry.title = "Direct " + id;
    entry.channel = channel;
    entry.channel_id = channel_id;
    return entry;
}

TEST_F(SubscriptionsTiles, RowsFromTheHomeControllerAndTheirCallbacks) {
    follow(2);
    w.mw().set_home_discover_enabled(false);
    // Two feed items of channel 1, one of them live now.
    cache_two_items_of_channel_1();
    update_home_page(home());
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    w.grab();
    EXPECT_TRUE(part("subscriptions_refresh")->property("text").toString() == QStringLiteral("Actualisation…"));
    answer(channel_id(1), std::vector<VideoEntry>{live_entry("liveVideo01", "Chaîne n°1", channel_id(1))});
    answer(channel_id(2), error("Chargement annulé."));
    update_home_page(home());
    update_home_page(home());
    w.grab();
    EXPECT_FALSE(w.mw().live_check_busy());

    // The live video only in the live section, with its badge; the failed channel in the status line.
    const auto lives = parts("live_tile");
    const auto latest = parts("latest_tile");
    ASSERT_EQ(lives.size(), 1);
    ASSERT_EQ(latest.size(), 1);
    EXPECT_FALSE(thumbnail_part(lives[0], "live_box").isNull());
    EXPECT_TRUE(thumbnail_part(lives[0], "new_box").isNull());
    EXPECT_EQ(part("live_status_line")->property("text").toString(),
              QStringLiteral("1 chaîne(s) non vérifiée(s). Réessayez avec Actualiser."));
    const TextBlock caption = card_text(latest[0], 2);
    EXPECT_EQ(caption.text, QStringLiteral("13/11/2023"));
    EXPECT_EQ(caption.colour, QColor(0x55, 0xDE, 0xC5));
    EXPECT_FALSE(thumbnail_part(latest[0], "new_box").isNull());
    // The painted badges are read out first in the tile's description.
    const AssistiveTechnology listening;
    EXPECT_EQ(accessible_text(lives[0], QAccessible::Description).section(", ", 0, 0).toStdString(), "EN DIRECT");
    EXPECT_EQ(accessible_text(latest[0], QAccessible::Description).section(", ", 0, 0).toStdString(), "Nouveau");
    EXPECT_NE(card_text(lives[0], 2).colour, QColor(0x55, 0xDE, 0xC5));

    QSignalSpy live_clicked(&w.mw(), &MainWindow::subscriptions_live_item_clicked);
    QSignalSpy latest_clicked(&w.mw(), &MainWindow::subscriptions_latest_item_clicked);
    QSignalSpy channel(&w.mw(), &MainWindow::item_channel_requested);
    QSignalSpy favorite(&w.mw(), &MainWindow::item_favorite_toggled);
    QSignalSpy menu(&w.mw(), &MainWindow::video_menu_requested);
    struct Case {
        QQuickItem* tile;
        MainWindow::ListKind kind;
        QSignalSpy& clicked;
        const char* id;
    };
    for (const Case& c : {Case{lives[0], MainWindow::ListKind::Live, live_clicked, "liveVideo01"},
                          Case{latest[0], MainWindow::ListKind::Latest, latest_clicked, "feedVideo01"}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        click(c.tile, QPointF(100, 60));
        ASSERT_EQ(c.clicked.count(), 1);
        EXPECT_EQ(c.clicked.last(), QList<QVariant>{0});
        click(c.tile, disc_rect(c.tile).center() - WindowUnderTest::scene_rect(*c.tile).topLeft());
        ASSERT_FALSE(channel.isEmpty());
        EXPECT_EQ(channel.last(), (QList<QVariant>{QVariant::fromValue(c.kind), 0}));
        // The heart shows under the pointer.
        QTest::mouseMove(&w.window(), WindowUnderTest::scene_rect(*c.tile).center().toPoint());
        w.grab();
        ASSERT_FALSE(heart_rect(c.tile).isNull());
        click(c.tile, heart_rect(c.tile).center() - WindowUnderTest::scene_rect(*c.tile).topLeft());
        ASSERT_FALSE(favorite.isEmpty());
        EXPECT_EQ(favorite.last(), (QList<QVariant>{QVariant::fromValue(c.kind), 0}));
        // The run answers by writing the favourite (subscriptions_app_tests); the controller's next look at the
        // library fills the heart, which stays with the pointer away.
        testing_library::exec(library_, fmt::format("INSERT INTO favorites(id) VALUES('{}')", c.id));
        clock_.advance(1s);
        update_home_page(home());
        QTest::mouseMove(&w.window(), QPoint(4, 4));
        w.grab();
        EXPECT_FALSE(heart_rect(c.tile).isNull()) << "the heart of a favourite shows without the pointer";
        EXPECT_TRUE(thumbnail_of(c.tile)->property("favorite").toBool());
        QTest::mouseMove(&w.window(), WindowUnderTest::scene_rect(*c.tile).center().toPoint());
        w.grab();
        click(first_below(c.tile, QStringLiteral("card_more")));
        ASSERT_FALSE(menu.isEmpty());
        EXPECT_EQ(menu.last(), (QList<QVariant>{QVariant::fromValue(c.kind), 0}));
        // Enter on the focused card plays it again.
        QTest::keyClick(&w.window(), Qt::Key_Return);
        EXPECT_EQ(c.clicked.count(), 2);
    }
    EXPECT_EQ(channel.count(), 2);
    EXPECT_EQ(favorite.count(), 2);
    EXPECT_EQ(live_clicked.count(), 2);

    // After 300 s the lives expire and the next automatic check starts: the section stays, searching, as the
    // last check failed; once every channel answers with nothing live, it goes.
    clock_.advance(300s);
    update_home_page(home());
    w.grab();
    EXPECT_TRUE(parts("live_tile").isEmpty());
    EXPECT_EQ(parts("latest_tile").size(), 2);
    ASSERT_TRUE(w.mw().live_check_busy());
    ASSERT_NE(part("live_status_line"), nullptr);
    EXPECT_EQ(part("live_status_line")->property("text").toString(), QStringLiteral("Recherche des directs…"));
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    for (int n : {1, 2}) answer(channel_id(n), std::vector<VideoEntry>{});
    update_home_page(home());
    update_home_page(home());
    w.grab();
    EXPECT_FALSE(w.mw().live_check_busy());
    EXPECT_EQ(part("live_status_line"), nullptr);
    EXPECT_EQ(part("live_heading"), nullptr);
    EXPECT_EQ(in_content(part("latest_heading")).top(), 56);
}

// The tiles read the library as the home page's do: a favourite shows its heart without the pointer over it,
// and a stored position its progress, also once the library changes after the first load.
TEST_F(SubscriptionsTiles, TilesShowTheLibrarysFavouritesAndPositions) {
    follow(1);
    w.mw().set_home_discover_enabled(false);
    cache_two_items_of_channel_1();
    update_home_page(home());
    ASSERT_TRUE(live_jobs_.try_receive().has_value());
    answer(channel_id(1), std::vector<VideoEntry>{live_entry("liveVideo01", "Chaîne n°1", channel_id(1))});
    update_home_page(home());
    w.grab();
    ASSERT_EQ(parts("live_tile").size(), 1);
    ASSERT_EQ(parts("latest_tile").size(), 1);
    EXPECT_TRUE(heart_rect(parts("latest_tile")[0]).isNull());

    // "Ajoutée aux favoris" for both, and a position for the latest one; the next library check reloads.
    testing_library::exec(library_,
                          "INSERT INTO favorites(id) VALUES('liveVideo01'),('feedVideo01');"
                          "INSERT INTO history(id) VALUES('feedVideo01');"
                          "INSERT INTO playback_progress VALUES('feedVideo01',30,120,0,1700000000)");
    clock_.advance(1s);
    update_home_page(home());
    w.grab();
    for (const char* name : {"live_tile", "latest_tile"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(heart_rect(parts(name)[0]).isNull());
        EXPECT_TRUE(thumbnail_of(parts(name)[0])->property("favorite").toBool());
    }
    EXPECT_FALSE(thumbnail_part(parts("latest_tile")[0], "progress_box").isNull());
    EXPECT_FLOAT_EQ(thumbnail_of(parts("latest_tile")[0])->property("progress").toFloat(), 0.25f);
    EXPECT_TRUE(thumbnail_part(parts("live_tile")[0], "progress_box").isNull());
}

// Live tiles are numbered before the latest ones; the bottom edge counts a partly shown row.
TEST_F(SubscriptionsTiles, VisibleRangeCoversBothLists) {
    follow(1);
    w.mw().live_videos()->update_rows(live_rows(4));
    w.mw().latest_videos()->update_rows(latest_rows(30));
    w.grab();
    // A page 844 high; live tiles from 132, two rows (to 751.5); latest tiles from 56 + 76 + 619.5 + 76 = 827.5.
    struct Case {
        qreal offset;
        int first, end;
    };
    for (const Case& c : {Case{0, 0, 4 + 3}, Case{500, 3, 4 + 6}, Case{800, 4, 4 + 9}, Case{1500, 4 + 6, 4 + 15}}) {
        SCOPED_TRACE(c.offset);
        scroll_to(c.offset);
        EXPECT_EQ(num(page, "first_visible_row"), c.first);
        EXPECT_EQ(num(page, "visible_row_end"), c.end);
        EXPECT_EQ(w.mw().first_visible_row(), c.first);
        EXPECT_EQ(w.mw().visible_row_end(), c.end);
    }
}

// Screenshots at three widths with 0 and 3 channels, manage mode off and on, two lives and five latest
// publications; each one is checked at the panel's, the mint button's and a thumbnail's computed pixels.
TEST_F(SubscriptionsTiles, Screenshots) {
    w.mw().live_videos()->update_rows(live_rows(2));
    w.mw().latest_videos()->update_rows(latest_rows(5));
    w.mw().set_live_status_text(QStringLiteral(
        "Directs actifs lors de la dernière vérification · actualisation toutes les 5 minutes dans cette rubrique."));
    w.mw().set_home_status_text(QStringLiteral("3 nouvelles vidéos"));
    QQuickItem* manage = part("subscriptions_manage");
    for (int channels : {0, 3}) {
        if (channels > 0) follow(channels);
        for (bool managing : {false, true}) {
            if (page->property("managing").toBool() != managing) click(manage);
            for (int width : {700, 1096, 2400}) {
                w.resize(width, 900);
                scroll_to(0);
                const QImage frame = w.grab();
                const QString name = QStringLiteral("subscriptions_%1ch_%2_%3_%4")
                                         .arg(channels)
                                         .arg(managing ? "gestion" : "liste")
                                         .arg(width)
                                         .arg(QString::fromStdString(renderer_name()));
                EXPECT_TRUE(keep_screenshot(frame, name)) << name.toStdString();
                SCOPED_TRACE(name.toStdString());
                const qreal ratio = frame.devicePixelRatio();
                auto pixel = [&](QPointF at) { return frame.pixel((at * ratio).toPoint()); };
                const bool panel_shown = managing || channels == 0;
                ASSERT_EQ(part("follow_panel") != nullptr, panel_shown);
                if (panel_shown) {
                    const QRectF panel = WindowUnderTest::scene_rect(*part("follow_panel"));
                    EXPECT_EQ(panel.height(), 100 + 64 * channels);
                    EXPECT_TRUE(near(pixel(panel.bottomLeft() + QPointF(16, -6)), QColor(0x17, 0x1A, 0x20)));
                    const QRectF follow = WindowUnderTest::scene_rect(*part("follow_button"));
                    EXPECT_TRUE(near(pixel(follow.topLeft() + QPointF(12, 6)), QColor(0x55, 0xDE, 0xC5)));
                }
                // The first live tile's thumbnail holds the row's picture; its badge sits at the corner.
                const QRectF thumb = WindowUnderTest::scene_rect(
                    *first_below(parts("live_tile")[0], QStringLiteral("card_thumbnail")));
                EXPECT_TRUE(near(pixel(thumb.center() + QPointF(0, thumb.height() / 4)), QColor(0x30, 0x60, 0x90), 12));
                // The page has no background of its own: the window's shows left of the content.
                const QRectF heading = WindowUnderTest::scene_rect(*part("latest_heading"));
                EXPECT_TRUE(near(pixel(QPointF(heading.right() + 4, heading.top() + 2)), QColor(0x0E, 0x10, 0x14)));
            }
        }
    }
}

}  // namespace
}  // namespace brisquelle::testing
