// The channel pages inside the application run: a channel followed through the window's callback reaches the
// library and the followed channels list, the shutdown leaves no channel thread and no child behind, and a home
// tile opens its video through the run.

#include "app_fixture.h"

#include <nlohmann/json.hpp>

#include "core/library/database.h"
#include "core/library/queries.h"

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
        // Newest first on the home page: the finished one, then the one stopped at 42.5 s, then one not begun.
        for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb", "ccccccccccc"}) {
            ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = id, .title = id, .channel = "Nom"}));
        }
        ASSERT_TRUE(db->execute("INSERT INTO history(id,viewed) VALUES('aaaaaaaaaaa',300),('bbbbbbbbbbb',200),"
                                "('ccccccccccc',100)"));
        ASSERT_TRUE(db->execute("INSERT INTO playback_progress VALUES('aaaaaaaaaaa',100,100,1,300),"
                                "('bbbbbbbbbbb',42.5,100,0,200)"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_EQ(mw.home_resume_list()->rows().size(), 3u);

    emit mw.home_item_clicked(false, 1);
    ASSERT_TRUE(app.state().current_video);
    EXPECT_EQ(app.state().current_video->id, "bbbbbbbbbbb");
    EXPECT_EQ(app.state().start_position, 42.5);
    ASSERT_EQ(app.suggestions().up_next.size(), 1u);
    EXPECT_EQ(app.suggestions().up_next[0].id, "ccccccccccc");
    app.shutdown();
}

}  // namespace
}  // namespace brisquelle::app_test
