// The run on a library that is full, read-only or holds a value that another program stored: each write that is
// lost says so in French in the notice, what was stored before stays, and a row that does not read is left out
// while the rest of the library serves.

#include "app_fixture.h"

#include "library/database.h"
#include "library/history.h"
#include "library/queries.h"

namespace brisquelle::app_test {
namespace {

const VideoEntry kKept{.id = "aaaaaaaaaaa", .title = "Gardée", .channel = "Chaîne"};
const VideoEntry kSeen{.id = "bbbbbbbbbbb", .title = "Vue", .channel = "Chaîne"};

class AppLibrary : public AppFixture {
protected:
    // The library before the run: one favourite, one video in the history, and `sql`.
    void seed(const std::string& sql = {}) {
        auto db = open_library(library_file());
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(upsert_video(*db, kKept));
        ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES('aaaaaaaaaaa')"));
        ASSERT_TRUE(record_history_view(*db, kSeen));
        if (!sql.empty()) ASSERT_TRUE(db->execute(sql.c_str()));
    }
    std::string notice(App& app) { return app.main_window().notice_text().toStdString(); }
};

TEST_F(AppLibrary, AFullVolumeTellsEachLostWriteInTheNotice) {
    if (!enter_with_results()) return;
    t::TmpfsMount volume(roaming(), "8M");
    if (!volume.mounted()) GTEST_SKIP() << volume.reason();
    seed();
    FakeService service;
    AppConfig cfg = config();
    cfg.playback = service.factory();
    App app(std::move(cfg));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.navigate(QStringLiteral("Favoris"));
    ASSERT_EQ(mw.video_list()->rows().size(), 1u);

    // The journal emptied first, a write needs room that the volume no longer has.
    {
        auto other = open_library(library_file());
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    t::fill_volume(roaming() / "filler");

    emit mw.tile_favorite_toggled(0);
    EXPECT_EQ(notice(app), "Retirée des favoris");
    EXPECT_FALSE(mw.video_list()->rows().front().favorite);
    ASSERT_TRUE(process_until([&] { return notice(app) == "Retrait des favoris non enregistré : disque plein."; }))
        << notice(app);
    ASSERT_EQ(mw.video_list()->rows().size(), 1u);
    EXPECT_TRUE(mw.video_list()->rows().front().favorite);  // as stored

    mw.set_autoplay_enabled(false);
    emit mw.autoplay_toggled(false);
    ASSERT_TRUE(process_until(
        [&] { return notice(app) == "Réglage « Lecture automatique » non enregistré : disque plein."; }))
        << notice(app);
    EXPECT_FALSE(mw.autoplay_enabled());  // the user's choice stays on screen

    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    ASSERT_FALSE(app.shown_entries().empty());
    const std::string played = app.shown_entries().front().id;
    emit mw.play_result(0);
    ASSERT_NE(service.wait_for<request::Open>(1), nullptr);
    service.send(event::Loaded{1});
    ASSERT_TRUE(process_until(
        [&] { return notice(app) == "Lecture active ; historique non enregistré : disque plein."; }))
        << notice(app);

    std::filesystem::remove(roaming() / "filler");
    EXPECT_EQ(query_text(library_file(), "SELECT group_concat(id) FROM favorites"), "aaaaaaaaaaa");
    EXPECT_EQ(query_text(library_file(), "SELECT group_concat(id) FROM history"), "bbbbbbbbbbb");
    EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM settings"), "0");
}

TEST_F(AppLibrary, ALibraryOpenedReadOnlyIsSaidAtStart) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    seed();
    std::string why;
    auto read_only = t::ImmutableGuard::make(library_file(), &why);
    if (!read_only) GTEST_SKIP() << why;
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    EXPECT_EQ(notice(app), read_only_library_text(library_file()));
    emit mw.navigate(QStringLiteral("Favoris"));
    ASSERT_EQ(mw.video_list()->rows().size(), 1u);  // the library still serves

    emit mw.home_discover_toggled(false);
    ASSERT_TRUE(process_until([&] {
        return notice(app) == "Réglage « Suggestions sur l’accueil » non enregistré : bibliothèque en lecture seule.";
    })) << notice(app);
}

// Text where the program stores numbers (a resume position): the start goes on, that row is left out and the
// rest of the library serves.
TEST_F(AppLibrary, AValueOfAnotherTypeIsLeftOutAndTheRestServes) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    seed("INSERT INTO videos VALUES('ccccccccccc','Entamée','Chaîne','');"
         "INSERT INTO history(id,viewed) VALUES('ccccccccccc',unixepoch()+5);"
         "INSERT INTO playback_progress VALUES('ccccccccccc','douze',100,0,1),('bbbbbbbbbbb',30,100,0,1)");
    App app(config());
    Status started = app.start();
    ASSERT_TRUE(started) << started.error().message;
    MainWindow& mw = app.main_window();
    ASSERT_EQ(mw.home_resume_list()->rows().size(), 2u);
    EXPECT_EQ(mw.home_resume_list()->rows()[0].video.id.toStdString(), "ccccccccccc");
    EXPECT_EQ(mw.home_resume_list()->rows()[1].video.id.toStdString(), "bbbbbbbbbbb");
    emit mw.navigate(QStringLiteral("Historique"));
    EXPECT_EQ(mw.video_list()->rows().size(), 2u);
    emit mw.navigate(QStringLiteral("Favoris"));
    EXPECT_EQ(mw.video_list()->rows().size(), 1u);
}

}  // namespace
}  // namespace brisquelle::app_test
