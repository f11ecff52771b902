// Faults of the run that are mended: the next search page counted only when its search starts, an extraction
// thread that cannot start shown as a stream failure, searches cancelled at shutdown, and the context menu of a
// row that names nothing.

#include "app_fixture.h"

#include <sqlite3.h>

#include <algorithm>

#include "library/database.h"
#include "library/queries.h"
#include "tools/youtube/search.h"

namespace brisquelle::app_test {
namespace {

// Drives the whole App by emitting its window's signals, with stub rules answering for the engine,
// then reads the outcome from the window, the library file and the process's threads and children.
// A test enters the stub setup and leaves if that returns false; after bring_up it builds an App,
// starts it, and emits. Searches finish in the background, so process_until runs until search_busy
// drops before results are used. Library rows that a test needs at the start are written before
// its App exists.
std::string search_answer() { return t::read_file(t::source_dir() / "tests/tools/youtube/data/search_24.json"); }

class AppMends : public AppFixture {
protected:
    // Compares whole argument lists, so an added, missing or reordered argument counts as not run.
    // The runs are read afresh at every call: ask once the search has ended.
    bool ran(const std::vector<std::string>& arguments) {
        const auto runs = t::stub_runs_in_child();
        return std::find(runs.begin(), runs.end(), arguments) != runs.end();
    }
};

TEST_F(AppMends, MoreResultsWhileASearchRunsAsksTheSamePageAgainLater) {
    // The count in the search text tells the two pages apart. The 1.5 s sleep keeps the first
    // search running while the second request is emitted; without it the request might not be
    // dropped.
    if (!enter_with_stub({{.when = "ytsearch24:lent", .stdout_bytes = search_answer(), .sleep_ms = 1500},
                     {.when = "ytsearch48:lent", .stdout_bytes = search_answer()}})) {
        return;
    }
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("lent"));
    emit mw.search_with_count();  // dropped: a search runs
    // The count must stay that of the running search. Had the dropped request raised it to 48, the
    // next one would ask for 72 and skip a page.
    EXPECT_EQ(app.last_search().count, 24u);
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    EXPECT_TRUE(mw.search_has_more());  // 24 results for the 24 that the running search asked
    // Nothing runs now, so the same request is accepted: 24 + 24 = 48.
    emit mw.search_with_count();
    EXPECT_EQ(app.last_search().count, 48u);
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    EXPECT_FALSE(mw.search_has_more());  // 24 of 48
    EXPECT_TRUE(ran(search_arguments("lent", 48)));
    EXPECT_FALSE(ran(search_arguments("lent", 72)));
}

TEST_F(AppMends, ExtractionThreadThatCannotStartIsAStreamFailure) {
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = search_answer()}})) return;
    bring_up(false);
    AppConfig cfg = config();
    // Only threads whose name starts with "resolve-" fail to start. The others go through the real
    // spawn, so the search that supplies the row to play still works.
    cfg.spawn = [](std::string name, ThreadHandle::Body body) -> Result<ThreadHandle> {
        if (name.rfind("resolve-", 0) == 0) return Error{"Ressource temporairement indisponible", 11};
        return ThreadHandle::spawn(std::move(name), std::move(body));
    };
    App app(std::move(cfg));
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    emit mw.play_result(0);
    // Three parts joined by " : ": the stream failure, the step that failed, and the text of the
    // Error returned by the spawn hook. Its code does not appear.
    const std::string failure =
        "Lecture impossible (extraction du flux) : Création du thread d’extraction : Ressource temporairement "
        "indisponible";
    // Checked with no wait after the emit: the failure has to be reported before play_result
    // returns, as there is no thread to report it later.
    EXPECT_EQ(mw.status_text().toStdString(), failure);
    EXPECT_EQ(mw.error_message().toStdString(), failure);
    // With no extraction running, nothing else would end the loading state.
    EXPECT_FALSE(mw.stream_loading());
    // The run goes on.
    emit mw.navigate(QStringLiteral("Accueil"));
    emit mw.search_requested(QStringLiteral("jazz"));
    EXPECT_TRUE(process_until([&] { return !mw.search_busy() && mw.video_list()->rows().size() == 24; }));
}

TEST_F(AppMends, ShutdownCancelsRunningSearchesAndLeavesNoChild) {
    // The stub sleeps for 120 s, so a shutdown that waited for it to finish by itself would miss
    // the time limit below.
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = search_answer(), .sleep_ms = 120000}})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    emit app.main_window().search_requested(QStringLiteral("lent"));
    // Shutdown must find a child that is really running; called sooner, it could pass with nothing
    // to cancel.
    ASSERT_TRUE(process_until([&] { return !child_processes().empty(); }));
    const auto begin = std::chrono::steady_clock::now();
    app.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, t::kPromptly);
    // Comparing with an empty list, rather than testing for emptiness, prints the remaining
    // children when it fails.
    EXPECT_EQ(child_processes(), std::vector<std::string>{});
    EXPECT_TRUE(thread_gone("youtube-search-"));
}

TEST_F(AppMends, MenuOfARowThatNamesNothingOffersNoLink) {
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = search_answer()}})) return;
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    // A valid row comes first, so that the empty link further down proves the old one was cleared,
    // not that none was ever set.
    emit mw.video_menu_requested(MainWindow::ListKind::Results, 0);
    ASSERT_FALSE(mw.menu_video_url().isEmpty());
    // The answer holds 24 results, rows 0 to 23, so 24 is the first index past the end.
    emit mw.video_menu_requested(MainWindow::ListKind::Results, 24);
    EXPECT_TRUE(mw.menu_video_url().isEmpty());
    // Without a video, both labels take the wording that offers to add, whatever the previous row
    // was.
    EXPECT_EQ(mw.menu_favorite_label().toStdString(), "Ajouter aux favoris");
    EXPECT_EQ(mw.menu_subscribe_label().toStdString(), "S’abonner à la chaîne");
    emit mw.menu_link_copied();
    EXPECT_TRUE(mw.notice_text().isEmpty());
}

TEST_F(AppMends, RowWithAnInvalidIdBuildsNoLinkAndNoLibraryRow) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    {
        // Plain SQL puts in an id that the application would not build a link from. The block
        // closes this connection before the App opens the library.
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->execute("INSERT INTO videos(id,title,channel,thumbnail) VALUES('bad id!','t','c','');"
                                "INSERT INTO favorites(id) VALUES('bad id!')"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.navigate(QStringLiteral("Favoris"));
    // The row is listed despite its id, so the silence checked below comes from the id and not
    // from an empty list.
    ASSERT_EQ(app.shown_entries().size(), 1u);
    emit mw.video_menu_requested(MainWindow::ListKind::Results, 0);
    EXPECT_TRUE(mw.menu_video_url().isEmpty());
    // The list row and the tile have separate favourite signals; both must ignore this id.
    emit mw.item_favorite_toggled(MainWindow::ListKind::Results, 0);
    emit mw.tile_favorite_toggled(0);
    EXPECT_TRUE(mw.notice_text().isEmpty());
    // The row was a favourite already, so a toggle that went through would have removed it and
    // left 0.
    EXPECT_EQ(query_text(library_file(), "SELECT COUNT(*) FROM favorites WHERE id='bad id!'"), "1");
}

TEST_F(AppMends, RemovedFavouriteIsNotShownAsOneWhenTheListCannotBeReadAgain) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = "aaaaaaaaaaa", .title = "t", .channel = "c"}));
        ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES('aaaaaaaaaaa')"));
    }
    App app(config());
    ASSERT_TRUE(app.start());
    MainWindow& mw = app.main_window();
    emit mw.navigate(QStringLiteral("Favoris"));
    ASSERT_EQ(mw.video_list()->rows().size(), 1u);
    // The mark has to be set at first, or its absence at the end would prove nothing.
    ASSERT_TRUE(mw.video_list()->rows().front().favorite);
    {
        // The favourites' reader needs this table: the change commits, the reload fails.
        auto other = open_library(library_file());
        // A second connection changes the schema while the App runs, after its list has been read
        // once.
        ASSERT_TRUE(other);
        ASSERT_TRUE(other->execute("ALTER TABLE video_channels RENAME TO video_channels_away"));
    }
    emit mw.tile_favorite_toggled(0);
    // The notice is there as soon as the signal returns, before the wait for the library change.
    EXPECT_EQ(mw.notice_text().toStdString(), "Retirée des favoris");
    ASSERT_TRUE(process_until([&] { return query_text(library_file(), "SELECT COUNT(*) FROM favorites") == "0"; }));
    process_for(100ms);  // the outcome's tick
    // The failed reload leaves the old row in the list, but its mark must follow the committed
    // removal.
    ASSERT_EQ(mw.video_list()->rows().size(), 1u);
    EXPECT_FALSE(mw.video_list()->rows().front().favorite);
}

}  // namespace
}  // namespace brisquelle::app_test
