// The watch page's buttons inside the application run: real clicks in the real window reach the watch-page
// controller, which writes the favourites row of library.sqlite, puts the link on the clipboard and shows its
// notices, and opens the videos of the video's channel. And a title whose characters would reorder it draws, in
// a home tile and as the watch page's title, as the same title without them does, on both renderers.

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

// The window's picture of the item (as the window draws it now, the next frame included).
QImage picture_of(App& app, QQuickItem* item) {
    const QImage shot = app.window()->grabWindow();
    return shot.copy(item->mapRectToScene(item->boundingRect()).toAlignedRect());
}

bool has_drawing(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != picture.pixel(0, 0)) return true;
        }
    }
    return false;
}

class ReorderingTitles : public WatchPageInTheRun, public ::testing::WithParamInterface<bool> {};

TEST_P(ReorderingTitles, DrawAsTheirPlainTextInTheTilesAndTheWatchTitle) {
    const bool opengl = GetParam();
    t::ProgramFolderSetup setup;
    setup.stub_engine = true;
    if (!enter(setup, {"BRISQUELLE_VIDEO_OUTPUT=software"})) return;
    bring_up(opengl, opengl ? t::QuickBackend::Cleared : t::QuickBackend::Software);
    const std::string reordering = "Essai \u202Eexe.cba\u202C";  // drawn "Essai abc.exe" if the override acted
    const std::string plain = "Essai exe.cba";
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        // Newest first: the reordering title, the plain one, another, and the reordering one again.
        const std::pair<const char*, std::string> videos[] = {
            {"aaaaaaaaaaa", reordering}, {"bbbbbbbbbbb", plain}, {"ccccccccccc", "Autre"}, {"ddddddddddd", reordering}};
        for (const auto& [id, title] : videos) {
            ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = id, .title = title, .channel = "Nom"}));
        }
        ASSERT_TRUE(db->execute("INSERT INTO history(id,viewed) VALUES('aaaaaaaaaaa',400),('bbbbbbbbbbb',300),"
                                "('ccccccccccc',200),('ddddddddddd',100)"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    QQuickWindow& window = *app.window();
    window.show();
    window.resize(1296, 900);
    ASSERT_TRUE(process_until([&] { return window.isExposed() && window.width() == 1296; }));
    const auto first_tile = [&]() -> QQuickItem* {
        const QList<QQuickItem*> tiles = items_named(window.contentItem(), QStringLiteral("resume_tile"));
        return tiles.size() == 4 ? tiles.front() : nullptr;
    };
    ASSERT_TRUE(process_until([&] { return first_tile() != nullptr; }));
    t::seconds_until_presented(window, [] {});
    const QImage reordering_tile = picture_of(app, first_tile());
    EXPECT_TRUE(has_drawing(reordering_tile));

    // The same tile once the library holds the plain title (another row changes too, so that the reload shows).
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = "aaaaaaaaaaa", .title = plain, .channel = "Nom"}));
        ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = "ccccccccccc", .title = "Autre encore", .channel = "Nom"}));
    }
    ASSERT_TRUE(process_until([&] {
        clock_.advance(2s);
        return mw.home_resume_list()->count() == 4 &&
               mw.home_resume_list()->rows()[2].video.title == QStringLiteral("Autre encore");
    }));
    t::seconds_until_presented(window, [] {});
    t::seconds_until_presented(window, [] {});
    EXPECT_TRUE(picture_of(app, first_tile()) == reordering_tile) << "the override reordered the tile's title";

    // The watch page's title of the reordering one, then of the plain one.
    const auto watch_title = [&](int tile) {
        emit mw.home_item_clicked(false, tile);
        EXPECT_TRUE(mw.player_visible());
        EXPECT_TRUE(process_until([&] { return !mw.stream_loading(); }));
        mw.set_error_message({});
        t::seconds_until_presented(window, [] {});
        QQuickItem* title = named(window.contentItem(), QStringLiteral("watch_title"));
        return title != nullptr ? picture_of(app, title) : QImage();
    };
    const QImage reordering_title = watch_title(3);
    EXPECT_TRUE(has_drawing(reordering_title));
    EXPECT_TRUE(watch_title(1) == reordering_title) << "the override reordered the watch title";
    app.shutdown();
}

INSTANTIATE_TEST_SUITE_P(Renderers, ReorderingTitles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "OpenGl" : "Software"; });

}  // namespace
}  // namespace brisquelle::app_test
