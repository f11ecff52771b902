// The pages inside the real window: the search load-more row only under search results, the library header,
// the keyboard through a long list, a hidden page keeping its scroll and the thumbnail's rounded pixels.

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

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
        Page page;
        bool shown;
    };
    for (const Case& c : {Case{Page::Search, true}, Case{Page::History, false}, Case{Page::Favorites, false},
                          Case{Page::Home, false}, Case{Page::ChannelVideos, false}}) {
        w.mw().set_current_page(c.page);
        w.grab();
        SCOPED_TRACE(page_caption(c.page).toStdString());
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
        Page page;
        const char* title;
        QString text;
        bool placeholders;
    };
    const QString library_text = QStringLiteral("Vos vidéos apparaîtront ici, sur cet appareil uniquement.");
    for (const Case& c : {Case{Page::Search, "Que voulez-vous regarder ?", status, true},
                          Case{Page::History, "Votre historique est vide", library_text, false},
                          Case{Page::Favorites, "Aucun favori pour le moment", library_text, false}}) {
        w.mw().set_current_page(c.page);
        w.grab();
        SCOPED_TRACE(page_caption(c.page).toStdString());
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
    w.mw().set_current_page(Page::Search);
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
    w.mw().set_current_page(Page::History);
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
    w.mw().set_current_page(Page::ChannelVideos);
    w.grab();
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), name);
    EXPECT_EQ(w.find("library_page_title")->property("textFormat").toInt(), 0);
    w.mw().set_channel_videos_title(QString());
    EXPECT_EQ(w.find("library_page_title")->property("text").toString(), QStringLiteral("Vidéos des abonnements"));
}

// The header with a channel name of 200 characters: the title is elided inside its box, which ends before the
// count's text; the count shows whole, right-aligned 24 from the page column's edge. Nothing is drawn between
// the two.
TEST_F(PagesInWindow, HeaderWithALongChannelNameAtBothWidths) {
    w.mw().video_list()->update_rows(video_rows(12));
    w.mw().set_current_page(Page::ChannelVideos);
    w.mw().set_channel_videos_title(QString(200, QChar(u'É')));
    for (int width : {640, 1320}) {
        w.resize(width, 780);
        const QImage frame = w.grab();
        SCOPED_TRACE(width);
        QQuickItem* area = w.find("page_area");
        QQuickItem* title = w.find("library_page_title");
        QQuickItem* count = w.find("library_page_count");
        ASSERT_NE(title, nullptr);
        ASSERT_NE(count, nullptr);
        const qreal column = area->width();
        const qreal inset = width < 720 ? 12 : 24;
        EXPECT_EQ(column, width - (width < 792 ? 0 : 240));
        EXPECT_EQ(QRectF(title->x(), title->y(), title->width(), title->height()),
                  QRectF(inset, 8, column - 2 * inset - 90, 48));
        EXPECT_EQ(QRectF(count->x(), count->y(), count->width(), count->height()), QRectF(column - 120, 8, 96, 48));
        EXPECT_TRUE(title->property("truncated").toBool());
        EXPECT_FALSE(count->property("truncated").toBool());
        EXPECT_EQ(count->property("text").toString(), QStringLiteral("12 vidéos"));
        const QRectF title_box = WindowUnderTest::scene_rect(*title);
        const qreal count_text_left = WindowUnderTest::scene_rect(*count).right() - num(count, "contentWidth");
        EXPECT_LE(title_box.right() + 12, count_text_left);
        // The page's background between the title's box and the count's text; the count's text drawn.
        bool clear = true, count_drawn = false;
        for (int y = int(title_box.top()); y < int(title_box.bottom()); ++y) {
            for (int x = int(std::ceil(title_box.right())); x < int(count_text_left); ++x)
                clear = clear && near(frame.pixel(x, y), QColor(0x0E, 0x10, 0x14), 8);
            for (int x = int(count_text_left); x < int(WindowUnderTest::scene_rect(*count).right()); ++x)
                count_drawn = count_drawn || qGray(frame.pixel(x, y)) > 96;
        }
        EXPECT_TRUE(clear);
        EXPECT_TRUE(count_drawn);
    }
}

// The keyboard through a 500-row history: Tab reaches the list, then goes row after row, each scrolled into view
// with its focus ring; the focused row stays focused while the wheel takes it off screen, and the next Tab
// brings the following row in; Shift+Tab goes back; Enter plays the focused row.
TEST_F(PagesInWindow, TabThroughFortyRowsOfA500RowHistory) {
    w.mw().set_current_page(Page::History);
    w.mw().video_list()->update_rows(video_rows(500));
    w.grab();
    QQuickItem* page = w.find("list_page");
    QQuickItem* view = first_below(page, QStringLiteral("list_view"));
    const auto focused_row = [&]() -> int {
        for (QQuickItem* item = w.window().activeFocusItem(); item != nullptr; item = item->parentItem()) {
            if (item->objectName() == QStringLiteral("list_row")) return item->property("index").toInt();
        }
        return -1;
    };
    w.window().requestActivate();
    ASSERT_TRUE(process_until([&] { return w.window().isActive(); }));
    QTest::mouseMove(&w.window(), QPoint(5, 500));  // over the navigation column: no row hovered
    for (int presses = 0; presses < 60 && focused_row() < 0; ++presses) QTest::keyClick(&w.window(), Qt::Key_Tab);
    ASSERT_EQ(focused_row(), 0) << "Tab did not reach the list";
    for (int i = 1; i < 40; ++i) QTest::keyClick(&w.window(), Qt::Key_Tab);
    const auto shows_focused = [&](int index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(focused_row(), index);
        QQuickItem* row = cell_at(view, index);
        ASSERT_NE(row, nullptr);
        const QImage frame = w.grab();
        const QRectF on_screen = WindowUnderTest::scene_rect(*row);
        EXPECT_TRUE(WindowUnderTest::scene_rect(*page).contains(on_screen)) << on_screen.y();
        // The mint ring along the thumbnail's left edge, inside its rounded corners.
        const QRectF thumbnail = WindowUnderTest::scene_rect(*first_below(row, QStringLiteral("row_thumbnail")));
        EXPECT_TRUE(thumbnail_of(row)->property("highlighted").toBool());
        EXPECT_TRUE(near(frame.pixel(QPointF(thumbnail.left() + 1, thumbnail.center().y()).toPoint()),
                         QColor(0x55, 0xDE, 0xC5), 24));
    };
    shows_focused(39);
    EXPECT_FALSE(thumbnail_of(cell_at(view, 38))->property("highlighted").toBool());
    QTest::keyClick(&w.window(), Qt::Key_Tab, Qt::ShiftModifier);
    shows_focused(38);

    // Wheeled back to the top, the focused row is off screen and keeps the focus; Tab shows the next one.
    const QPointF middle = WindowUnderTest::scene_rect(*page).center();
    for (int notch = 0; notch < 200 && num(view, "contentY") > 0; ++notch) {
        QWheelEvent wheel(middle, w.window().mapToGlobal(middle), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&w.window(), &wheel);
    }
    EXPECT_EQ(num(view, "contentY"), 0);
    EXPECT_EQ(focused_row(), 38);
    QTest::keyClick(&w.window(), Qt::Key_Tab);
    shows_focused(39);

    QSignalSpy played(&w.mw(), &MainWindow::play_result);
    QTest::keyClick(&w.window(), Qt::Key_Return);
    ASSERT_EQ(played.count(), 1);
    EXPECT_EQ(played.first().at(0).toInt(), 39);
}

TEST_F(PagesInWindow, HiddenListPageKeepsItsScroll) {
    w.mw().set_current_page(Page::History);
    w.mw().video_list()->update_rows(video_rows(40));
    w.grab();
    QQuickItem* view = first_below(w.find("list_page"), QStringLiteral("list_view"));
    view->setProperty("contentY", 1200);
    w.mw().set_current_page(Page::Home);
    w.grab();
    w.mw().video_list()->update_rows(video_rows(40, QStringLiteral(" bis")));
    w.mw().set_current_page(Page::Favorites);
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
    w.mw().set_current_page(Page::History);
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
        EXPECT_EQ(!heart_rect(rows[i]).isNull(), id == "abcdefghij1");
        EXPECT_EQ(!thumbnail_part(rows[i], "progress_box").isNull(), id == "abcdefghij2");
    }
}

// The thumbnail's corners are cut round: the corner pixel shows the page, the middle the picture.
TEST_F(PagesInWindow, ThumbnailCornersAreRound) {
    w.mw().set_current_page(Page::History);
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
