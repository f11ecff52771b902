// The subscriptions page's tiles inside the application run: the heart of a live tile and of a latest tile,
// clicked in the real window, makes the video a favourite in library.sqlite and the tile shows it with the
// pointer away; a second click takes it back.

#include "app_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include "library/database.h"

namespace brisquelle::app_test {
namespace {

constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

class SubscriptionTilesInTheRun : public AppFixture {};

TEST_F(SubscriptionTilesInTheRun, TheHeartOfALiveAndOfALatestTileShowsTheFavourite) {
    // The site answers nothing (the feed refresh fails); the engine lists one live video of the channel.
    std::optional<t::SiteServer> site;
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!t::in_program_folder()) {
        site.emplace(std::vector<t::SiteCase>{});
        const nlohmann::json streams = {
            {"channel_id", kChannel},
            {"channel", "Nom"},
            {"entries", {{{"id", "liveVideo01"}, {"title", "Direct"}, {"live_status", "is_live"}}}}};
        setup.stub_rules = {{.when = std::string(kChannel) + "/streams", .stdout_bytes = streams.dump()}};
    }
    setup.site = site ? &*site : nullptr;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute((std::string("INSERT INTO subscriptions(id,name,logo,added) VALUES('") + kChannel +
                                 "','Nom','',100)").c_str()));
        ASSERT_TRUE(db->execute("INSERT INTO videos VALUES('feedVideo01','Vidéo','Nom','')"));
        ASSERT_TRUE(db->execute((std::string("INSERT INTO subscription_items VALUES('feedVideo01','") + kChannel +
                                 "',1699900000,1699999000,0,0)").c_str()));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_TRUE(show_window(app));
    QQuickWindow& window = *app.window();
    emit mw.navigate(QStringLiteral("Abonnements"));
    ASSERT_TRUE(process_until([&] {
        return find_item(window.contentItem(), QStringLiteral("live_tile")) != nullptr &&
               find_item(window.contentItem(), QStringLiteral("latest_tile")) != nullptr;
    })) << mw.live_status_text().toStdString();
    const QPoint away(4, 300);

    struct Case {
        const char* tile;
        const char* id;
    };
    for (const Case& c : {Case{"live_tile", "liveVideo01"}, Case{"latest_tile", "feedVideo01"}}) {
        SCOPED_TRACE(c.tile);
        QQuickItem* tile = find_item(window.contentItem(), QString::fromLatin1(c.tile));
        ASSERT_NE(tile, nullptr);
        // The heart's disc on the tile's thumbnail (a null box while it is not shown).
        QQuickItem* thumbnail = find_item(tile, QStringLiteral("card_thumbnail"));
        ASSERT_NE(thumbnail, nullptr);
        const auto disc = [&] { return thumbnail->property("favorite_box").toRectF(); };
        const auto favourite = [&] {
            return query_text(library_file(), std::string("SELECT COUNT(*) FROM favorites WHERE id='") + c.id + "'");
        };
        QTest::mouseMove(&window, tile->mapToScene(QPointF(tile->width() / 2, 60)).toPoint());
        ASSERT_TRUE(process_until([&] { return !disc().isNull(); })) << "the heart shows under the pointer";
        for (const bool added : {true, false}) {
            SCOPED_TRACE(added ? "added" : "taken back");
            mw.set_notice_text({});
            ASSERT_FALSE(disc().isNull());
            QTest::mouseClick(&window, Qt::LeftButton, {}, thumbnail->mapToScene(disc().center()).toPoint());
            EXPECT_TRUE(process_until([&] {
                return mw.notice_text() == (added ? QStringLiteral("Ajoutée aux favoris")
                                                  : QStringLiteral("Retirée des favoris"));
            })) << mw.notice_text().toStdString();
            EXPECT_TRUE(process_until([&] { return favourite() == (added ? "1" : "0"); }));  // the writer stores it
            // What the tile shows once the run has answered, the pointer away from it.
            QTest::mouseMove(&window, away);
            EXPECT_TRUE(process_until([&] {
                return added ? !disc().isNull() && thumbnail->property("favorite").toBool() : disc().isNull();
            })) << (added ? "the tile does not show the favourite" : "the tile still shows the favourite");
            QTest::mouseMove(&window, tile->mapToScene(QPointF(tile->width() / 2, 60)).toPoint());
            ASSERT_TRUE(process_until([&] { return !disc().isNull(); }));
            EXPECT_EQ(thumbnail->property("favorite").toBool(), added);
        }
    }
    app.shutdown();
}

}  // namespace
}  // namespace brisquelle::app_test
