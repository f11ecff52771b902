// The pages inside the real window: the search load-more row only under search results, the library header,
// a hidden page keeping its scroll and the thumbnail's rounded pixels.

#include <QTest>

#include <map>

#include <gtest/gtest.h>

#include "library/database.h"
#include "library/history.h"
#include "library/queries.h"
#include "core/rows/video_rows.h"
#include "fixtures/fixtures.h"
#include "pages_support.h"

namespace brisquelle::testing {
namespace {

class PagesInWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error(); }
    WindowUnderTest w;
};

TEST_F(PagesInWindow, SearchMoreRowOnlyUnderSearchResults) {
    w.mw().set_search_has_more(true);
    struct Case {
        const char* page;
        bool shown;
    };
    for (const Case& c : {Case{"Recherche", true}, Case{"Historique", false}, Case{"Favoris", false},
                          Case{"Accueil", false}, Case{"Vidéos des abonnements", false}}) {
        w.mw().set_current_page(QString::fromUtf8(c.page));
        w.grab();
        SCOPED_TRACE(c.page);
        EXPECT_EQ(w.exists("search_more_row"), c.shown);
        // The band under the page is kept only while the row can show.
        EXPECT_EQ(w.find("content_box")->height(),
                  780 - 56 - w.find("content_box")->y() - (c.shown ? 52 : 0));
    }
}

// The window's texts for the empty list page, and the placeholders only while a search runs on "Recherche".
TEST_F(PagesInWindow, EmptyListTextsPerPage) {
    const QString status = QStringLiteral("Aucun résultat pour « <b>chat</b> ».");
    w.mw().set_status_text(status);
    w.mw().set_search_busy(true);
    struct Case {
        const char* page;
        const char* title;
        QString text;
        bool placeholders;
    };
    const QString library_text = QStringLiteral("Vos vidéos apparaîtront ici, sur cet appareil uniquement.");
    for (const Case& c : {Case{"Recherche", "Que voulez-vous regarder ?", status, true},
                          Case{"Historique", "Votre historique est vide", library_text, false},
                          Case{"Favoris", "Aucun favori pour le moment", library_text, false}}) {
        w.mw().set_current_page(QString::fromUtf8(c.page));
        w.grab();
        SCOPED_TRACE(c.page);
        QQuickItem* page = w.find("list_page");
        ASSERT_TRUE(page->isVisible());
        EXPECT_EQ(below(page, QStringLiteral("list_placeholder")).size(), c.placeholders ? 4 : 0);
        QQuickItem* empty = first_below(page, QStringLiteral("empty_state"));
        ASSERT_EQ(empty != nullptr, !c.placeholders);
        if (empty == nullptr) continue;
        EXPECT_EQ(first_below(empty, QStringLiteral("empty_title"))->property("text").toString(),
                  QString::fromUtf8(c.title));
        EXPECT_EQ(first_below(empty, QStringLiteral("empty_text"))->property("text").toString(), c.text);
    }
    w.mw().set_search_busy(false);
    w.mw().set_current_page(QStringLiteral("Recherche"));
    w.grab();
    QQuickItem* body = first_below(first_below(w.find("list_page"), QStringLiteral("empty_state")),
                                   QStringLiteral("empty_text"));
    EXPECT_EQ(body->property("text").toString(), status);
    EXPECT_EQ(body->property("textFormat").toInt(), 0);
}

TEST_F(PagesInWindow, LibraryHeaderCountAndChannelTitle) {
    struct Case {
        int rows;
        const char* count;
    };
    w.mw().set_current_page(QStringLiteral("Historique"));
    for (const Case& c : {Case{0, "0 vidéos"}, Case{1, "1 vidéo"}, Case{2, "2 vidéos"}}) {
        w.mw().video_list()->update_rows(video_rows(c.rows));
        w.grab();
        EXPECT_EQ(w.find("library_page_count")->property("text").toString(), QString::fromUtf8(c.count));
    }
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), QStringLiteral("Historique"));
    // One channel's videos carry its name, as plain text; other pages keep their own title.
    const QString name = QStringLiteral("<b>Chaîne</b>");
    w.mw().set_channel_videos_title(name);
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), QStringLiteral("Historique"));
    w.mw().set_current_page(QStringLiteral("Vidéos des abonnements"));
    w.grab();
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), name);
    EXPECT_EQ(w.find("library_page_title")->property("textFormat").toInt(), 0);
    w.mw().set_channel_videos_title(QString());
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), QStringLiteral("Vidéos des abonnements"));
}

TEST_F(PagesInWindow, HiddenListPageKeepsItsScroll) {
    w.mw().set_current_page(QStringLiteral("Historique"));
    w.mw().video_list()->update_rows(video_rows(40));
    w.grab();
    QQuickItem* view = first_below(w.find("list_page"), QStringLiteral("list_view"));
    view->setProperty("contentY", 1200);
    w.mw().set_current_page(QStringLiteral("Accueil"));
    w.grab();
    w.mw().video_list()->update_rows(video_rows(40, QStringLiteral(" bis")));
    w.mw().set_current_page(QStringLiteral("Favoris"));
    w.grab();
    EXPECT_EQ(num(view, "contentY"), 1200);
    EXPECT_EQ(w.mw().first_visible_row(), std::floor(1200 / 173.5));
}

// History rows made by the row code from a real library (history, a favourite, a watch position) with
// thumbnails decoded from JPEG, PNG and WebP files written here.
TEST_F(PagesInWindow, HistoryFromTheLibraryWithDecodedThumbnails) {
    TempDir folder;
    auto db = open_library(folder / kLibraryFileName);
    ASSERT_TRUE(db) << db.error().message;
    const char* formats[] = {"jpg", "png", "webp"};
    const QColor colours[] = {QColor(0xC0, 0x30, 0x30), QColor(0x30, 0xC0, 0x30), QColor(0x30, 0x30, 0xC0)};
    std::map<std::string, QString> files;
    for (int i = 0; i < 3; ++i) {
        VideoEntry entry;
        entry.id = std::string("abcdefghij") + char('0' + i);
        entry.title = "Titre " + std::to_string(i);
        entry.channel = "Chaîne";
        entry.thumbnail = "https://i.ytimg.com/vi/" + entry.id + "/hqdefault.jpg";
        ASSERT_TRUE(record_history_view(*db, entry));
        QImage picture(160, 90, QImage::Format_RGB32);
        picture.fill(colours[i]);
        files[entry.id] = QString::fromStdString((folder / (entry.id + "." + formats[i])).string());
        ASSERT_TRUE(picture.save(files[entry.id], formats[i], 95)) << formats[i];
    }
    ASSERT_TRUE(db->execute("INSERT INTO favorites(id) VALUES ('abcdefghij1')"));
    ASSERT_TRUE(db->execute("INSERT INTO playback_progress(video_id, position, duration, updated) "
                            "VALUES ('abcdefghij2', 30, 120, 1)"));
    auto entries = list_library_videos(*db, LibraryList::History);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    const auto thumbnails = [&](const std::string& id) { return QImage(files[id]); };
    w.mw().set_current_page(QStringLiteral("Historique"));
    w.mw().video_list()->update_rows(video_items_from_entries(*entries, thumbnails, &*db));
    QTest::mouseMove(&w.window(), QPoint(5, 500));  // no row hovered: only the favourite shows its heart
    const QImage frame = w.grab();
    const auto rows = below(w.find("list_page"), QStringLiteral("list_row"));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const std::string id = (*entries)[static_cast<std::size_t>(i)].id;
        SCOPED_TRACE(id);
        QQuickItem* thumbnail = first_below(rows[i], QStringLiteral("row_thumbnail"));
        const QColor expected = colours[id.back() - '0'];
        EXPECT_TRUE(near(frame.pixel(WindowUnderTest::scene_rect(*thumbnail).center().toPoint()), expected, 12));
        EXPECT_EQ(first_below(rows[i], QStringLiteral("favourite_toggle")) != nullptr, id == "abcdefghij1");
        EXPECT_EQ(first_below(rows[i], QStringLiteral("progress_bar")) != nullptr, id == "abcdefghij2");
    }
}

// The thumbnail's corners are cut round: the corner pixel shows the page, the middle the picture.
TEST_F(PagesInWindow, ThumbnailCornersAreRound) {
    w.mw().set_current_page(QStringLiteral("Historique"));
    std::vector<VideoItem> rows = video_rows(1);
    rows[0].progress = 1.0f;
    w.mw().video_list()->update_rows(rows);
    const QImage frame = w.grab();
    QQuickItem* thumbnail = first_below(w.find("list_page"), QStringLiteral("row_thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    const QRectF at = WindowUnderTest::scene_rect(*thumbnail);
    EXPECT_TRUE(near(frame.pixel(at.center().toPoint()), QColor(0x30, 0x60, 0x90)));
    EXPECT_TRUE(near(frame.pixel((at.topLeft() + QPointF(1, 1)).toPoint()), QColor(0x0E, 0x10, 0x14)));
    // The full progress bar is mint along the bottom, and cut round at the bottom corners too.
    EXPECT_TRUE(near(frame.pixel(QPointF(at.center().x(), at.bottom() - 2).toPoint()), QColor(0x55, 0xDE, 0xC5)));
    EXPECT_TRUE(near(frame.pixel((at.bottomLeft() + QPointF(1, -2)).toPoint()), QColor(0x0E, 0x10, 0x14)));
}

}  // namespace
}  // namespace brisquelle::testing
