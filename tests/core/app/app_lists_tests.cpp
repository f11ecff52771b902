// The list page across the run's refills of its rows, in the shown window: more results of the same search and
// the favourites read again after a change keep the page's scroll and its focused row, a new search opens at the
// top, and the history shown again after the home page gets its scroll back while the hidden pages make no row.

#include "app_fixture.h"

#include <QQuickItem>
#include <QQuickWindow>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "library/database.h"
#include "library/history.h"
#include "library/queries.h"

namespace brisquelle::app_test {
namespace {

QQuickItem* cell_at(QQuickItem* view, int index) { return t::view_delegate(view, index); }

class AppLists : public AppFixture {
protected:
    // The window shown; a page and its view are made on the page's first show.
    void show(App& app) {
        app_ = &app;
        app.window()->show();
        ASSERT_TRUE(process_until([&] { return app.window()->isExposed(); }));
        app_ = &app;
    }
    // The one view named `name` (nullptr before its page was first shown), and its row count (0 then).
    QQuickItem* view(const char* name) const {
        const auto found = items_named(app_->window()->contentItem(), QString::fromLatin1(name));
        EXPECT_LE(found.size(), 1);
        return found.isEmpty() ? nullptr : found.first();
    }
    int rows_of(const char* name) const {
        QQuickItem* found = view(name);
        return found != nullptr ? found->property("count").toInt() : 0;
    }
    void find_list_view() {
        list_view = view("list_view");
        ASSERT_NE(list_view, nullptr);
    }
    // Lets the window draw what the last change asked for: the tick hands the window what the change queued, the
    // next frame shows it (a new list's offset and rows in view go in there) and the frame after makes the rows
    // around the viewport. A span of wall time instead may end before either frame under load.
    void draw() {
        app_->tick();
        for (int frame = 0; frame < 2; ++frame) {
            bool presented = false;
            QObject context;
            QObject::connect(app_->window(), &QQuickWindow::frameSwapped, &context, [&] { presented = true; });
            app_->window()->update();
            EXPECT_TRUE(process_until([&] { return presented; })) << "no frame " << frame;
        }
    }
    qreal offset() const { return list_view->property("contentY").toReal(); }
    // Videos "video000000", "video000001"… given to `write` (with their number) before the run opens the library.
    void write_videos(int count, const std::function<Status(const LibraryConnection&, const VideoEntry&, int)>& write) {
        auto db = open_library(library_file());
        ASSERT_TRUE(db) << db.error().message;
        for (int i = 0; i < count; ++i) {
            const VideoEntry video{.id = fmt::format("video{:06}", i), .title = "Titre", .channel = "Chaîne"};
            ASSERT_TRUE(write(*db, video, i)) << i;
        }
    }

    App* app_ = nullptr;
    QQuickItem* list_view = nullptr;
};

TEST_F(AppLists, MoreResultsKeepTheScrollAndTheFocusAndANewSearchOpensAtTheTop) {
    const std::string answer = t::youtube_data("search_24.json");
    auto reversed = nlohmann::json::parse(answer);
    std::reverse(reversed["entries"].begin(), reversed["entries"].end());
    if (!enter_with_stub({{.when = "ytsearch24:jazz", .stdout_bytes = answer},
                          {.when = "ytsearch48:jazz", .stdout_bytes = answer},
                          {.when = "ytsearch24:blues", .stdout_bytes = reversed.dump()}})) {
        return;
    }
    bring_up(false);
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_NO_FATAL_FAILURE(show(app));
    MainWindow& mw = app.main_window();
    emit mw.search_requested(QStringLiteral("jazz"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    draw();
    ASSERT_EQ(mw.video_list()->count(), 24);
    ASSERT_NO_FATAL_FAILURE(find_list_view());
    list_view->setProperty("contentY", 1000);
    draw();
    QQuickItem* row6 = cell_at(list_view, 6);
    ASSERT_NE(row6, nullptr);
    row6->forceActiveFocus();
    int resets = 0;
    QObject::connect(mw.video_list(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    // "Afficher plus de résultats": the same 24 videos come back, in their places.
    emit mw.search_with_count();
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    draw();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(offset(), 1000);
    EXPECT_EQ(cell_at(list_view, 6), row6);
    EXPECT_TRUE(row6->hasActiveFocus());

    // The new search empties the list, then its results replace it.
    emit mw.search_requested(QStringLiteral("blues"));
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
    draw();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(app.shown_entries().front().id, nlohmann::json::parse(answer)["entries"].back()["id"]);
}

// A favourite removed from the favourites page: the list read again loses that row in place.
TEST_F(AppLists, FavouriteRemovedOnItsPageKeepsTheScrollAndTheFocus) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    ASSERT_NO_FATAL_FAILURE(write_videos(30, [](const LibraryConnection& db, const VideoEntry& video, int i) {
        if (Status stored = upsert_video(db, video); !stored) return stored;
        return db.execute(
            fmt::format("INSERT INTO favorites(id, saved) VALUES ('{}', {})", video.id, 1000 - i).c_str());
    }));
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_NO_FATAL_FAILURE(show(app));
    MainWindow& mw = app.main_window();
    emit mw.navigate(QStringLiteral("Favoris"));
    draw();
    ASSERT_EQ(mw.video_list()->count(), 30);
    ASSERT_NO_FATAL_FAILURE(find_list_view());
    list_view->setProperty("contentY", 1000);
    draw();
    QQuickItem* row6 = cell_at(list_view, 6);
    ASSERT_NE(row6, nullptr);
    row6->forceActiveFocus();
    const QString removed = mw.video_list()->rows()[8].id;
    int resets = 0;
    QObject::connect(mw.video_list(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });

    emit mw.tile_favorite_toggled(8);
    EXPECT_EQ(mw.notice_text().toStdString(), "Retirée des favoris");
    // Read again once the library writer has stored the change.
    ASSERT_TRUE(process_until([&] { return mw.video_list()->count() == 29; }));
    draw();
    EXPECT_NE(mw.video_list()->rows()[8].id, removed);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(offset(), 1000);
    EXPECT_TRUE(row6->hasActiveFocus());
}

TEST_F(AppLists, HistoryShownAgainGetsItsScrollBackAndHiddenPagesMakeNoRow) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    ASSERT_NO_FATAL_FAILURE(write_videos(40, [](const LibraryConnection& db, const VideoEntry& video, int) {
        return record_history_view(db, video);
    }));
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_NO_FATAL_FAILURE(show(app));
    MainWindow& mw = app.main_window();
    emit mw.navigate(QStringLiteral("Historique"));
    draw();
    ASSERT_EQ(mw.video_list()->count(), 40);
    ASSERT_NO_FATAL_FAILURE(find_list_view());
    EXPECT_EQ(rows_of("grid_view"), 0);
    list_view->setProperty("contentY", 1200);
    draw();

    // The home page empties the list; the history comes back as a new list, after the page shows again.
    emit mw.navigate(QStringLiteral("Accueil"));
    draw();
    EXPECT_EQ(list_view->property("count").toInt(), 0);
    EXPECT_EQ(rows_of("grid_view"), 0);
    emit mw.navigate(QStringLiteral("Historique"));
    draw();
    EXPECT_EQ(offset(), 1200);
    EXPECT_NE(cell_at(list_view, 7), nullptr);  // 7 × 173.5 = 1214.5, at the top of the viewport
    // The thumbnails follow the rows in view: 1200 / 173.5 and (1200 + 660) / 173.5.
    EXPECT_EQ(mw.first_visible_row(), 6);
    EXPECT_EQ(mw.visible_row_end(), 11);

    // The settings page covers every page: none makes a row, though the list keeps the history.
    emit mw.navigate(QStringLiteral("Réglages"));
    draw();
    EXPECT_EQ(mw.video_list()->count(), 40);
    EXPECT_EQ(list_view->property("count").toInt(), 0);
    EXPECT_EQ(rows_of("grid_view"), 0);
}

// A list shown again is read again after any connection's write, and only then: the history and its favourite
// flags as another connection left them, the same rows while nothing was written.
TEST_F(AppLists, HistoryShownAgainFollowsTheOtherConnectionsWrites) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    ASSERT_NO_FATAL_FAILURE(write_videos(3, [](const LibraryConnection& db, const VideoEntry& video, int) {
        return record_history_view(db, video);
    }));
    App app(config());
    ASSERT_TRUE(app.start());
    ASSERT_NO_FATAL_FAILURE(show(app));
    MainWindow& mw = app.main_window();
    const auto shown = [&] {
        std::vector<std::string> rows;
        for (const VideoItem& row : mw.video_list()->rows())
            rows.push_back(row.id.toStdString() + (row.favorite ? " ♥" : ""));
        return rows;
    };
    const auto show_history_again = [&] {
        emit mw.navigate(QStringLiteral("Accueil"));
        draw();
        emit mw.navigate(QStringLiteral("Historique"));
        draw();
    };
    emit mw.navigate(QStringLiteral("Historique"));
    draw();
    const std::vector<std::string> first = shown();
    ASSERT_EQ(first.size(), 3u);

    show_history_again();
    EXPECT_EQ(shown(), first);

    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(record_history_view(*db, VideoEntry{.id = "video000099", .title = "Titre", .channel = "Chaîne"}));
        ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES('video000001')"));
    }
    show_history_again();
    std::vector<std::string> expected{"video000099"};
    for (const std::string& row : first) expected.push_back(row == "video000001" ? row + " ♥" : row);
    EXPECT_EQ(shown(), expected);
}

// The history read ahead, off the UI thread, after a write: a read that another write overtook before the tick took
// it is not shown.
TEST_F(AppLists, HistoryReadAheadOvertakenByAWriteIsNotShown) {
    if (!enter_with_stub({})) return;
    bring_up(false);
    ASSERT_NO_FATAL_FAILURE(write_videos(3, [](const LibraryConnection& db, const VideoEntry& video, int) {
        return record_history_view(db, video);
    }));
    std::atomic<int> reads_started{0};
    std::atomic<int> reads_ended{0};
    AppConfig cfg = config();
    cfg.spawn = [&](std::string name, ThreadHandle::Body body) -> Result<ThreadHandle> {
        if (name.rfind("library-read", 0) == 0) {
            ++reads_started;
            body = [&reads_ended, body = std::move(body)](std::stop_token stop) {
                body(std::move(stop));
                ++reads_ended;
            };
        }
        return ThreadHandle::spawn(std::move(name), std::move(body));
    };
    App app(std::move(cfg));
    ASSERT_TRUE(app.start());
    ASSERT_NO_FATAL_FAILURE(show(app));
    MainWindow& mw = app.main_window();
    const auto view = [&](const char* id) {
        auto db = open_library(library_file());
        ASSERT_TRUE(db) << db.error().message;
        ASSERT_TRUE(record_history_view(*db, VideoEntry{.id = id, .title = "Titre", .channel = "Chaîne"}));
    };
    // One tick, then the end of the read it started, whose list waits for the next tick; whether it started one.
    const auto tick_and_read = [&] {
        const int before = reads_started;
        app.tick();
        const auto deadline = std::chrono::steady_clock::now() + t::kPromptly;
        while (reads_ended != reads_started && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        EXPECT_EQ(reads_ended, reads_started);
        return reads_started != before;
    };
    // Until a tick starts no read, every list is then read ahead.
    for (int tick = 0; tick_and_read(); ++tick) ASSERT_LT(tick, 10);

    ASSERT_NO_FATAL_FAILURE(view("video000098"));
    ASSERT_TRUE(tick_and_read());
    ASSERT_NO_FATAL_FAILURE(view("video000099"));
    app.tick();
    emit mw.navigate(QStringLiteral("Historique"));
    ASSERT_GE(mw.video_list()->rows().size(), 2u);
    EXPECT_EQ(mw.video_list()->rows()[0].id.toStdString(), "video000099");
    EXPECT_EQ(mw.video_list()->rows()[1].id.toStdString(), "video000098");
}

}  // namespace
}  // namespace brisquelle::app_test
