// Searches typed into the header of the running application, in its real window: a query outside 1 to 300
// characters is refused where it was typed, and a search started from a library page shows its own page (the
// placeholders, then its results or its error), never the rows of the page it left.

#include "app_fixture.h"

#include <QQuickItem>
#include <QTest>

#include "library/database.h"
#include "library/queries.h"
#include "tools/youtube/search.h"

namespace brisquelle::app_test {
namespace {

// Types searches into the header with real mouse and key events, then compares the page, notice,
// placeholders and rows with what the query should give. The fixture's show starts the App and
// keeps its window, which the other helpers use, so it must come first. Items are looked up by
// name in the window's item tree at the time of use. One test counts search threads to prove that
// refused queries start none; the other slows the stub to observe a search while it runs.
std::string search_answer() { return t::read_file(t::source_dir() / "tests/tools/youtube/data/search_24.json"); }

class AppSearch : public AppFixture {
protected:
    // Starts the run with its window shown.
    void show(App& app) {
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next line.
        ASSERT_TRUE(app.start());
        window_ = app.window();
        window_->show();
        // The size is requested, then waited for: clicks are aimed at item positions, which move
        // while the layout is still changing.
        window_->resize(1296, 900);
        ASSERT_TRUE(process_until([&] { return window_->isExposed() && window_->width() == 1296; }));
    }
    // Gives the first match, or null when there is none, so callers check before use.
    QQuickItem* item(const char* name) {
        const QList<QQuickItem*> found = items_named(window_->contentItem(), QString::fromLatin1(name));
        return found.isEmpty() ? nullptr : found.front();
    }
    // Types the text into the header search box and presses Enter, as a person does.
    void type_search(const QString& text) {
        QQuickItem* field = item("search_field");
        ASSERT_NE(field, nullptr);
        // mapToScene turns a point 4 px inside the field's left edge, at half its height, into the
        // window coordinates that the click needs.
        QTest::mouseClick(window_, Qt::LeftButton, {}, field->mapToScene(QPointF(4, field->height() / 2)).toPoint());
        // Selecting everything and deleting it removes the text of an earlier call; otherwise the
        // new text would be added to it.
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Delete);
        // Characters go as event text with no key code, which lets "é" be typed on whatever
        // keyboard layout. An empty text sends nothing.
        for (QChar c : text) QTest::sendKeyEvent(QTest::Click, window_, Qt::Key_unknown, QString(c), {});
        // Checked before Enter, so that lost typing is not mistaken for a wrong search result.
        ASSERT_EQ(field->property("text").toString(), text);
        QTest::keyClick(window_, Qt::Key_Return);
    }
    // The placeholders of the list page that are on screen.
    int placeholders_shown() {
        // Placeholders can exist in the tree while hidden, hence the count of visible ones rather
        // than of those found.
        int shown = 0;
        for (QQuickItem* block : items_named(window_->contentItem(), QStringLiteral("list_placeholder")))
            shown += block->isVisible() ? 1 : 0;
        return shown;
    }
    // Null until show has run.
    QQuickWindow* window_ = nullptr;
};

TEST_F(AppSearch, QueryOutsideOneToThreeHundredCharactersIsRefusedWhereItWasTyped) {
    if (!enter_with_stub({{.when = "ytsearch", .stdout_bytes = search_answer()}})) return;
    bring_up(false);
    int searches_started = 0;
    AppConfig cfg = config();
    // Counts the search threads and still starts them for real, so the accepted query at the end
    // can complete.
    cfg.spawn = [&searches_started](std::string name, ThreadHandle::Body body) {
        if (name.rfind("youtube-search-", 0) == 0) ++searches_started;
        return ThreadHandle::spawn(std::move(name), std::move(body));
    };
    App app(std::move(cfg));
    show(app);
    MainWindow& mw = app.main_window();
    const std::string refusal = "Saisissez une recherche de 1 à 300 caractères.";
    // Empty, blank once trimmed, and one character too long. "é" takes two bytes in UTF-8, so a
    // limit counted in bytes would already refuse the 300 accepted below.
    for (const QString& text : {QString(), QStringLiteral("   "), QString(301, QChar(0x00E9))}) {
        SCOPED_TRACE(text.size());
        // The refusal reads the same in the three cases; left in place, it would let the next one
        // pass without being refused.
        mw.set_notice_text({});
        type_search(text);
        EXPECT_EQ(mw.current_page(), Page::Home);
        EXPECT_EQ(mw.notice_text().toStdString(), refusal);
        // The property alone does not show that the user sees the message, so the toast item is
        // checked too.
        QQuickItem* toast = item("notice_toast");
        ASSERT_NE(toast, nullptr);
        EXPECT_TRUE(toast->isVisible());
        EXPECT_EQ(toast->property("notice").toString().toStdString(), refusal);
        EXPECT_FALSE(mw.search_busy());
        // A refused query does not use up a search number, which is why the accepted one below
        // gets 1.
        EXPECT_EQ(app.search_state().number, 0u);
        EXPECT_EQ(searches_started, 0);
    }
    // (The home page's own suggestions search for 12 results.)
    for (const auto& run : t::stub_runs_in_child()) {
        for (const std::string& argument : run) EXPECT_EQ(argument.rfind("ytsearch24:", 0), std::string::npos);
    }

    // 300 characters, blanks around them, are a search.
    type_search(QStringLiteral("  ") + QString(300, QChar(0x00E9)) + QStringLiteral(" "));
    // 303 characters were typed, 2 + 300 + 1; the blanks are dropped before the length is judged.
    EXPECT_EQ(mw.current_page(), Page::Search);
    EXPECT_EQ(app.search_state().number, 1u);
    ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }));
}

TEST_F(AppSearch, SearchFromALibraryPageShowsItsPlaceholdersThenItsResultsOrItsError) {
    // Both rules sleep 1.5 s, which leaves time to see the placeholders. The second ends with exit
    // code 1, and its error text leads to the network message expected below.
    if (!enter_with_stub({{.when = "ytsearch24:lent", .stdout_bytes = search_answer(), .sleep_ms = 1500},
                          {.when = "ytsearch24:panne", .stderr_text = "network is down", .exit_code = 1,
                           .sleep_ms = 1500}})) {
        return;
    }
    bring_up(false);
    {
        auto db = open_library(library_file());
        ASSERT_TRUE(db);
        for (const char* id : {"aaaaaaaaaaa", "bbbbbbbbbbb"}) {
            ASSERT_TRUE(upsert_video(*db, VideoEntry{.id = id, .title = "Gardée", .channel = "Chaîne"}));
            // The same two videos go into favourites and history, so both pages start with two
            // rows.
            ASSERT_TRUE(db->execute((std::string("INSERT INTO favorites(id) VALUES('") + id + "')").c_str()));
            ASSERT_TRUE(db->execute((std::string("INSERT INTO history(id) VALUES('") + id + "')").c_str()));
        }
    }
    App app(config());
    show(app);
    MainWindow& mw = app.main_window();
    struct Case {
        Page page;
        const char* query;
        std::size_t rows;    // after the search
        std::string status;  // after the search
    };
    // One search succeeds and one fails, as the old rows must go in both outcomes.
    const Case cases[] = {{Page::Favorites, "lent", 24, "24 vidéos trouvées"},
                          {Page::History, "panne", 0, "Réseau inaccessible. Vérifiez votre connexion."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(page_caption(c.page).toStdString());
        emit mw.navigate(c.page);
        // The library rows must be on the page first, or the empty list after the search would
        // prove nothing.
        ASSERT_TRUE(process_until([&] { return mw.video_list()->count() == 2; }));
        type_search(QString::fromUtf8(c.query));
        EXPECT_EQ(mw.current_page(), Page::Search);
        ASSERT_TRUE(mw.search_busy());
        // Read while the search still runs: the old rows leave when it starts, not when its answer
        // arrives.
        EXPECT_EQ(mw.video_list()->count(), 0);
        EXPECT_TRUE(app.shown_entries().empty());
        // The window creates these items from the changed state, so they are waited for, unlike
        // the list count.
        EXPECT_TRUE(process_until([&] { return placeholders_shown() == 4; }));
        ASSERT_TRUE(process_until([&] { return !mw.search_busy(); }, 20s));
        EXPECT_EQ(mw.video_list()->rows().size(), c.rows);
        EXPECT_EQ(mw.status_text().toStdString(), c.status);
        EXPECT_EQ(placeholders_shown(), 0);
    }
    const auto runs = t::stub_runs_in_child();
    // Exact argument lists show that both searches asked for a first page of 24.
    EXPECT_NE(std::find(runs.begin(), runs.end(), search_arguments("lent", 24)), runs.end());
    EXPECT_NE(std::find(runs.begin(), runs.end(), search_arguments("panne", 24)), runs.end());
}

}  // namespace
}  // namespace brisquelle::app_test
