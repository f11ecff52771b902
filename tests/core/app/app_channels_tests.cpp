// The channel pages inside the application run: a channel followed through the window's callback reaches the
// library and the followed channels list, the shutdown leaves no channel thread and no child behind, and a home
// tile opens its video through the run.

#include "app_fixture.h"


#include <nlohmann/json.hpp>

#include <ctime>

#include "library/database.h"
#include "library/queries.h"
#include "pictures.h"

namespace brisquelle::app_test {
namespace {

constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

class AppChannels : public AppFixture {};

TEST_F(AppChannels, FollowedChannelReachesTheListAndShutdownStopsTheWorkers) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!t::in_program_folder()) {
        const nlohmann::json listing = {{"channel_id", kChannel},
                                        {"id", kChannel},
                                        {"channel", "Nom"},
                                        {"entries", {{{"id", "dQw4w9WgXcQ"}, {"title", "Une vidéo"}}}}};
        setup.stub_rules = {{.when = "youtube.com/@nom", .stdout_bytes = listing.dump()}};
    }
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        App app(config());
        ASSERT_TRUE(app.start());
        MainWindow& mw = app.main_window();
        // Each worker names its own thread once it runs.
        for (const char* name : {"subscriptions", "subscription-ne", "subscription-li"}) {
            EXPECT_TRUE(thread_started(name)) << name;
        }
        EXPECT_TRUE(mw.followed_channels()->rows().empty());

        emit mw.follow_channel_submitted(QStringLiteral("https://www.youtube.com/@nom"));
        ASSERT_TRUE(process_until([&] { return mw.followed_channels()->rows().size() == 1 && !mw.follow_busy(); }))
            << mw.subscriptions_status_text().toStdString();
        EXPECT_EQ(mw.followed_channels()->rows()[0].initial, QStringLiteral("N"));
        EXPECT_EQ(query_text(library_file(), "SELECT id FROM subscriptions"), kChannel);

        app.shutdown();
        for (const char* name : {"subscriptions", "subscription-ne", "subscription-li", "home-discover"}) {
            EXPECT_TRUE(thread_gone(name)) << name;
        }
        EXPECT_EQ(child_processes(), std::vector<std::string>{});
    }
}

TEST_F(AppChannels, ResumeTileOpensFromItsPositionWithTheFollowingRowsUpNext) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        // Newest first on the home page: the finished one, then the one stopped at 42.5 s, then one not begun, then
        // one whose stored position no video has.
        for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc", "ddddddddddd"}) {
            ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = id, .title = id, .channel = "Nom"}));
        }
        ASSERT_TRUE(db->execute("INSERT INTO history(id,viewed) VALUES('aaaaaaaaaaa',300),('bbbbbbbbbbb',200),"
                                "('ccccccccccc',100),('ddddddddddd',50)"));
        ASSERT_TRUE(db->execute("INSERT INTO playback_progress VALUES('aaaaaaaaaaa',100,100,1,300),"
                                "('bbbbbbbbbbb',42.5,100,0,200),('ddddddddddd',1.8446744073709552e19,0,0,50)"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_EQ(mw.home_resume_list()->rows().size(), 4u);
    EXPECT_EQ(mw.home_resume_list()->rows()[3].resume_label.toStdString(), "Lire depuis le début");

    emit mw.home_item_clicked(false, 1);
    ASSERT_TRUE(app.state().current_video);
    EXPECT_EQ(app.state().current_video->id, "bbbbbbbbbbb");
    EXPECT_EQ(app.state().start_position, 42.5);
    ASSERT_EQ(app.suggestions().up_next.size(), 2u);
    EXPECT_EQ(app.suggestions().up_next[0].id, "ccccccccccc");

    emit mw.home_item_clicked(false, 3);
    ASSERT_TRUE(app.state().current_video);
    EXPECT_EQ(app.state().current_video->id, "ddddddddddd");
    EXPECT_EQ(app.state().start_position, 0);
    app.shutdown();
}

// The logo of a followed channel arrives after the home page was filled: its resume and news tiles, the channel's
// row in the navigation and the watch page's channel of the current video take it in place.
TEST_F(AppChannels, ArrivingLogoReachesTheShownTilesOfItsChannel) {
    std::optional<t::SiteServer> site;
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!t::in_program_folder()) {
        site.emplace(std::vector<t::SiteCase>{{.path = "/avatar", .host = "yt3.ggpht.com",
                                               .content_type = "image/png",
                                               .body = thumbnail_tests::encoded_picture("PNG", 120, 120),
                                               .delay_ms = 1000}});
        setup.site = &*site;
    }
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
        // Its feed was read a moment ago: no refresh writes the library and reloads the home lists meanwhile.
        ASSERT_TRUE(db->execute(
            (std::string("INSERT INTO subscriptions(id,name,logo) VALUES('") + kChannel +
             "','Nom','https://yt3.ggpht.com/avatar');"
             "INSERT INTO feed_checks VALUES('" + kChannel + "'," + std::to_string(now) + "," + std::to_string(now) +
             ");"
             "INSERT INTO settings VALUES('home_discover','0');"
             "INSERT INTO videos VALUES('aaaaaaaaaaa','Vue','Nom','t'),('bbbbbbbbbbb','Nouvelle','Nom','t');"
             "INSERT INTO video_channels VALUES('aaaaaaaaaaa','" + kChannel + "');"
             "INSERT INTO history(id) VALUES('aaaaaaaaaaa');"
             "INSERT INTO subscription_items VALUES('bbbbbbbbbbb','" + kChannel + "',1699999000,1699999000,0,0)")
                .c_str()));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    QQuickWindow& window = *app.window();
    ASSERT_TRUE(show_window(app, QSize(1296, 900)));
    const auto avatar_logo_shown = [&](const char* tile) {
        const QList<QQuickItem*> tiles = items_named(window.contentItem(), QString::fromLatin1(tile));
        if (tiles.size() != 1) return false;
        // The card draws its channel's disc with its texts.
        const QList<QQuickItem*> texts = items_named(tiles.front(), QStringLiteral("card_texts"));
        return texts.size() == 1 && texts.front()->property("has_logo").toBool();
    };
    ASSERT_TRUE(process_until([&] {
        return mw.home_resume_list()->count() == 1 && mw.home_news_list()->count() == 1 &&
               !items_named(window.contentItem(), QStringLiteral("news_tile")).isEmpty();
    }));
    EXPECT_FALSE(avatar_logo_shown("resume_tile"));
    EXPECT_FALSE(avatar_logo_shown("news_tile"));
    // The resumed video stays the current one (in the mini-player) while the home page shows again.
    emit mw.home_item_clicked(false, 0);
    emit mw.hide_player();
    ASSERT_EQ(mw.current_page().toStdString(), "Accueil");
    EXPECT_FALSE(mw.current_channel_has_logo());

    ASSERT_TRUE(process_until([&] {
        return mw.followed_channels()->count() == 1 && mw.followed_channels()->rows()[0].has_logo;
    }, 20s));
    process_for(50ms);
    EXPECT_TRUE(mw.home_resume_list()->rows()[0].video.has_logo);
    EXPECT_TRUE(mw.home_news_list()->rows()[0].video.has_logo);
    EXPECT_TRUE(avatar_logo_shown("resume_tile"));
    EXPECT_TRUE(avatar_logo_shown("news_tile"));
    EXPECT_EQ(mw.home_news_list()->rows()[0].video.logo.size(), QSize(96, 96));
    EXPECT_TRUE(mw.current_channel_has_logo());
    EXPECT_EQ(mw.current_channel_logo().size(), QSize(96, 96));
    app.shutdown();
}

}  // namespace
}  // namespace brisquelle::app_test
