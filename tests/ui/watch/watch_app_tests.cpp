// The watch page's buttons inside the application run: real clicks in the real window reach the watch-page
// controller, which writes the favourites row of library.sqlite, puts the link on the clipboard and shows its
// notices, and opens the videos of the video's channel.

#include "app_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

#include "library/database.h"
#include "library/queries.h"

namespace brisquelle::app_test {
namespace {

constexpr const char* kVideo = "aaaaaaaaaaa";
constexpr const char* kChannel = "UCabcdefghijklmnopqrstuv";

QQuickItem* named(QQuickItem* root, const QString& name) {
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = named(child, name)) return found;
    return nullptr;
}

class WatchPageInTheRun : public AppFixture {
protected:
    // Clicks the middle of the named item of the window; false when it is not shown.
    bool click(App& app, const char* name) {
        QQuickItem* item = named(app.window()->contentItem(), QString::fromUtf8(name));
        if (item == nullptr) return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(app.window(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

TEST_F(WatchPageInTheRun, FavouriteCopyLinkAndChannelButtonsReachTheController) {
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = kVideo, .title = "Concert au parc", .channel = "Nom"}));
        ASSERT_TRUE(db->execute("INSERT INTO history(id,viewed) VALUES('aaaaaaaaaaa',100)"));
        ASSERT_TRUE(db->execute("INSERT INTO video_channels VALUES('aaaaaaaaaaa','UCabcdefghijklmnopqrstuv')"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    ASSERT_EQ(mw.home_resume_list()->rows().size(), 1u);
    emit mw.home_item_clicked(false, 0);
    ASSERT_TRUE(mw.player_visible());
    // The stub has no stream for the video: the extraction ends, the page stays with the video's details.
    ASSERT_TRUE(process_until([&] { return !mw.stream_loading(); }));
    mw.set_error_message({});
    const auto favourites = [&] { return query_text(library_file(), "SELECT id FROM favorites"); };
    const auto notice = [&] { return mw.notice_text().toStdString(); };
    process_for(100ms);

    mw.set_notice_text({});
    ASSERT_TRUE(click(app, "watch_favourite"));
    EXPECT_TRUE(process_until([&] { return notice() == "Ajoutée aux favoris"; }, 5s)) << notice();
    EXPECT_TRUE(mw.current_video_favorite());
    EXPECT_TRUE(process_until([&] { return favourites() == kVideo; }));  // stored by the library writer
    ASSERT_TRUE(click(app, "watch_favourite"));
    EXPECT_TRUE(process_until([&] { return notice() == "Retirée des favoris"; }, 5s)) << notice();
    EXPECT_TRUE(process_until([&] { return favourites().empty(); }));

    mw.set_notice_text({});
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(click(app, "watch_copy_link"));
    EXPECT_TRUE(process_until([&] { return notice() == "Lien copié"; }, 5s)) << notice();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), std::string("https://www.youtube.com/watch?v=") + kVideo);

    ASSERT_TRUE(click(app, "watch_channel_name"));
    EXPECT_TRUE(process_until([&] { return mw.current_page() == QStringLiteral("Vidéos des abonnements"); }, 5s));
    EXPECT_EQ(mw.channel_videos_title().toStdString(), "Nom");
    app.shutdown();
}

}  // namespace
}  // namespace brisquelle::app_test
