// The home page in the real window: section positions from the row counts and flags, the news bar's states,
// the visible range, and the callbacks of each section with its list kind.

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "pages_support.h"

namespace brisquelle::testing {
namespace {

// Drives a HomePage item with three models (resume, news, discover) and checks what it lays out
// and emits. The fixture builds the window and page and hands the page pointers to its models; a
// test then fills the models, sets flags, grabs a frame and reads geometry, properties or signal
// spies. The grab has to come before the readings, as they describe the page as laid out and
// drawn. Expected positions are exact sums: at width 1000 tiles are 316 by 281.75, 332 apart
// across and 309.75 apart down. resume_rows supplies rows for both the resume and the news model.
std::vector<ResumeItem> resume_rows(int count, bool news) {
    std::vector<ResumeItem> rows;
    for (int i = 0; i < count; ++i) {
        ResumeItem row;
        row.video = video_row(i);
        if (news) {
            // The literal 0 plus one digit from 1 to 9 keeps the day at two digits: row 0 gives
            // 01/12/2026, and row 9 starts over at 01.
            row.date_label = QStringLiteral("0%1/12/2026").arg(i % 9 + 1);
            // Even rows are new, so row 0 is new as soon as a news list has one row.
            row.is_new = i % 2 == 0;
        } else {
            row.resume_label = QStringLiteral("Reprendre · 3:2%1").arg(i % 10);
        }
        rows.push_back(row);
    }
    return rows;
}

// Holds the window, the three models and the page under test. The page is a separate instance made
// at 1000 by 700, so its size can change without resizing the window.
class HomePageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use the
        // window and page without checking them again.
        ASSERT_TRUE(w.ok()) << w.error();
        w.mw().set_current_page(Page::Subscriptions);
        page = w.create(QStringLiteral("HomePage { width: 1000; height: 700 }"));
        ASSERT_NE(page, nullptr);
        // The page gets the address of a fixture member, still empty here. Tests fill the models
        // afterwards and the page follows their changes.
        page->setProperty("resume_items", QVariant::fromValue(&resume));
        page->setProperty("news_items", QVariant::fromValue(&news));
        page->setProperty("discover_items", QVariant::fromValue(&discover));
    }
    // Null when no item has that name, which is how the tests prove that a section or text is
    // absent.
    QQuickItem* part(const char* name) { return first_below(page, QString::fromLatin1(name)); }
    QList<QQuickItem*> parts(const char* name) { return below(page, QString::fromLatin1(name)); }
    // Takes content coordinates and grabs a frame, so the visible range and scene positions read
    // next match the new offset.
    void scroll_to(qreal offset) {
        part("home_view")->setProperty("contentY", offset);
        w.grab();
    }

    WindowUnderTest w;
    ResumeItemModel resume;
    ResumeItemModel news;
    VideoItemModel discover;
    QQuickItem* page = nullptr;
};

TEST_F(HomePageTest, ResumeThenDiscoverWithTheSpinner) {
    resume.update_rows(resume_rows(8, false));
    page->setProperty("suggestions_busy", true);
    w.grab();
    const auto tiles = parts("resume_tile");
    ASSERT_EQ(tiles.size(), 8);
    EXPECT_EQ(QPointF(tiles[0]->x(), tiles[0]->y()), QPointF(0, 52));
    // Tile 4 is the second of grid row 1: x = 316 + 16 = 332, y = 52 + 309.75 = 361.75.
    EXPECT_EQ(QPointF(tiles[4]->x(), tiles[4]->y()), QPointF(332, 361.75));
    EXPECT_EQ(tiles[0]->width(), 316);
    EXPECT_EQ(tiles[0]->height(), 281.75);
    EXPECT_TRUE(tiles[5]->isVisible());
    // The resume section shows two grid rows at most: at three columns that is six tiles. The
    // other two exist but stay hidden.
    EXPECT_FALSE(tiles[6]->isVisible());
    EXPECT_FALSE(tiles[7]->isVisible());
    EXPECT_EQ(card_text(tiles[0], 2).text, QStringLiteral("Reprendre · 3:20"));
    ASSERT_NE(part("resume_heading"), nullptr);
    EXPECT_EQ(part("news_heading"), nullptr);
    ASSERT_NE(part("discover_heading"), nullptr);
    // Two grid rows below the first tile's top: 52 + 2 * 309.75 = 671.5.
    EXPECT_EQ(part("discover_heading")->y(), 671.5);
    ASSERT_NE(part("discover_spinner"), nullptr);
    EXPECT_EQ(WindowUnderTest::scene_rect(*part("discover_spinner")), QRectF(474, 755.5, 32, 32));
    EXPECT_EQ(part("discover_empty_text"), nullptr);
    EXPECT_EQ(num(part("home_view"), "contentHeight"), 919.5);
    EXPECT_EQ(num(page, "first_visible_row"), 0);
    // The end is exclusive: rows 0 to 5 are visible.
    EXPECT_EQ(num(page, "visible_row_end"), 6);
    // Four columns show all eight.
    page->setWidth(1188);
    w.grab();
    EXPECT_TRUE(tiles[7]->isVisible());
}

TEST_F(HomePageTest, AllSectionsWithTheMoreRowAndTheVisibleRange) {
    resume.update_rows(resume_rows(8, false));
    news.update_rows(resume_rows(12, true));
    discover.update_rows(video_rows(24));
    page->setProperty("has_subscriptions", true);
    w.grab();
    EXPECT_EQ(num(page, "news_height"), 1327);
    // The news section starts at 671.5, where discover starts without it: 671.5 + 1327 = 1998.5.
    EXPECT_EQ(num(page, "discover_top"), 1998.5);
    EXPECT_EQ(num(page, "discover_height"), 2578);
    QQuickItem* more_row = part("discover_more_row");
    ASSERT_NE(more_row, nullptr);
    EXPECT_EQ(QRectF(more_row->x(), more_row->y(), more_row->width(), more_row->height()),
              QRectF(390, 4520.5, 200, 36));
    EXPECT_EQ(more_row->property("text").toString(), QStringLiteral("Afficher plus"));
    EXPECT_EQ(num(page, "first_visible_row"), 0);
    EXPECT_EQ(num(page, "visible_row_end"), 6);
    scroll_to(900);
    // Rows are numbered through the lists in page order. All 8 resume rows count, even the two
    // hidden ones, so the first news row is 8. The viewport from 900 to 1600 touches three grid
    // rows of news: 8 + 9 = 17.
    EXPECT_EQ(num(page, "first_visible_row"), 8);
    EXPECT_EQ(num(page, "visible_row_end"), 17);

    page->setProperty("suggestions_busy", true);
    w.grab();
    EXPECT_EQ(more_row->property("text").toString(), QStringLiteral("Chargement…"));
    EXPECT_FALSE(more_row->isEnabled());
    EXPECT_EQ(part("discover_spinner"), nullptr) << "the tiles stay while the worker runs";
}

TEST_F(HomePageTest, VisibleRangeWithoutNewsSectionSkipsToTheDiscoverTiles) {
    // No news section: the discover tiles start at 663.5 + 8 + 44 = 715.5, before where news tiles would.
    resume.update_rows(resume_rows(8, false));
    discover.update_rows(video_rows(30));
    w.grab();
    // The viewport runs from 730 to 1430. It cuts into the first discover grid row and reaches the
    // third; a fourth would start at 715.5 + 3 * 309.75 = 1644.75. The empty news list adds
    // nothing to the numbering, so discover starts at 8.
    scroll_to(730);
    EXPECT_EQ(num(page, "first_visible_row"), 8);
    EXPECT_EQ(num(page, "visible_row_end"), 8 + 9);
}

TEST_F(HomePageTest, NewsBarStates) {
    struct Case {
        bool subscriptions, busy;
        int news_rows;
        const char* refresh_text;
        bool refresh_enabled, seen_enabled, empty_text;
    };
    // One page goes through all the cases, so each sets all three inputs. Refresh needs
    // subscriptions and no refresh running, marking as seen follows the news rows, and rows alone
    // keep the section shown without subscriptions.
    for (const Case& c : {Case{true, false, 0, "Actualiser", true, false, true},
                          Case{true, true, 0, "Actualisation…", false, false, true},
                          Case{false, false, 2, "Actualiser", false, true, false}}) {
        page->setProperty("has_subscriptions", c.subscriptions);
        page->setProperty("refresh_busy", c.busy);
        news.update_rows(resume_rows(c.news_rows, true));
        w.grab();
        SCOPED_TRACE(c.refresh_text);
        QQuickItem* bar = part("news_bar");
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->y(), 48);
        QQuickItem* refresh = first_below(bar, QStringLiteral("news_refresh"));
        EXPECT_EQ(refresh->property("text").toString(), QString::fromUtf8(c.refresh_text));
        EXPECT_EQ(refresh->isEnabled(), c.refresh_enabled);
        EXPECT_EQ(first_below(bar, QStringLiteral("news_mark_seen"))->isEnabled(), c.seen_enabled);
        EXPECT_TRUE(first_below(bar, QStringLiteral("news_channels"))->isEnabled());
        EXPECT_EQ(part("news_empty_text") != nullptr, c.empty_text);
    }
    // A long message gives way first: on the home page of the narrowest window the buttons keep their whole
    // width and caption, the message elides in what they leave and shows the whole text under the pointer.
    w.resize(640, 520);
    w.mw().set_current_page(Page::Home);
    // The width comes from the window's own home page at this size and is then given to the page
    // under test.
    const qreal narrowest = w.find("home_page")->width();
    const QString failure = QStringLiteral("Chaîne UC0123456789abcdefghijkl : Le flux de cette chaîne est "
                                           "indisponible (HTTP 500). Le cache reste disponible.");
    page->setProperty("news_status_text", failure);
    page->setWidth(narrowest);
    w.grab();
    QQuickItem* bar = part("news_bar");
    for (const char* name : {"news_refresh", "news_mark_seen", "news_channels"}) {
        QQuickItem* button = first_below(bar, QString::fromLatin1(name));
        EXPECT_EQ(button->width(), button->implicitWidth()) << name;
        for (QQuickItem* child : button->childItems()) {
            // The caption is recognised by its class name among the button's children; its
            // truncated property tells whether the text was cut.
            if (child->inherits("QQuickText")) {
                EXPECT_FALSE(child->property("truncated").toBool())
                    << name << " shows " << child->property("text").toString().toStdString() << " cut";
            }
        }
    }
    QQuickItem* status = first_below(bar, QStringLiteral("news_status"));
    EXPECT_TRUE(status->property("truncated").toBool());
    // The message ends exactly at the bar's right edge, so it takes all the room the buttons
    // leave.
    EXPECT_EQ(status->x() + status->width(), bar->width());
    // The tool tip with the whole text is made when the pointer first comes over the cut text.
    EXPECT_EQ(status->findChild<QObject*>(QStringLiteral("status_whole_text")), nullptr);
    QTest::mouseMove(&w.window(), WindowUnderTest::scene_rect(*status).center().toPoint());
    QObject* whole = nullptr;
    // The lookup is repeated on each try because the tool tip does not exist until the hover is
    // handled. The last result stays in whole for the checks below.
    EXPECT_TRUE(process_until([&] {
        whole = status->findChild<QObject*>(QStringLiteral("status_whole_text"));
        return whole != nullptr && whole->property("visible").toBool();
    }));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->property("text").toString(), failure);
    // Only a row narrower than the three buttons shrinks them, evenly and not below 32; the message has no room.
    page->setWidth(320);
    w.grab();
    const qreal shrink = bar->property("shrink").toReal();
    EXPECT_GT(shrink, 0);
    for (const char* name : {"news_refresh", "news_mark_seen", "news_channels"}) {
        QQuickItem* button = first_below(bar, QString::fromLatin1(name));
        // The bar's own shrink value is used, so this fixes the rule and not the amount: with a
        // shrink of 40, a button of 100 would become 60 and one of 60 would stop at 32.
        EXPECT_NEAR(button->width(), std::max(32.0, button->implicitWidth() - shrink), 1e-9) << name;
    }
    EXPECT_EQ(status->width(), 0);
}

TEST_F(HomePageTest, EachSectionReportsItsListKind) {
    resume.update_rows(resume_rows(1, false));
    news.update_rows(resume_rows(1, true));
    discover.update_rows(video_rows(1));
    page->setProperty("has_subscriptions", true);
    w.grab();
    QSignalSpy clicked(page, SIGNAL(item_clicked(bool, int)));
    QSignalSpy discovered(page, SIGNAL(discover_item_clicked(int)));
    QSignalSpy channel(page, SIGNAL(item_channel_clicked(int, int)));
    QSignalSpy more(page, SIGNAL(item_more(int, int, QPointF)));
    struct Case {
        const char* tile;
        int kind;
    };
    for (const Case& c : {Case{"resume_tile", 1}, Case{"news_tile", 2}, Case{"discover_tile", 3}}) {
        QQuickItem* tile = part(c.tile);
        ASSERT_NE(tile, nullptr) << c.tile;
        // The offset stops at the content height less the page's 700, so the view is not pushed
        // past its end for the last section.
        scroll_to(std::min(tile->y(), num(part("home_view"), "contentHeight") - 700));
        const QRectF at = WindowUnderTest::scene_rect(*tile);
        // Three clicks per tile: the picture, the channel disc and the more button. Each must
        // reach its own signal only.
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, (at.topLeft() + QPointF(100, 80)).toPoint());
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, disc_rect(tile).center().toPoint());
        QTest::mouseClick(&w.window(), Qt::LeftButton, {},
                          WindowUnderTest::scene_rect(*first_below(tile, QStringLiteral("card_more")))
                              .center().toPoint());
        ASSERT_FALSE(channel.isEmpty()) << c.tile;
        // The spies collect over all sections, so the last entry is this tile's. The index is 0
        // each time: it counts within the section's list, unlike the page-wide numbers of the
        // visible range.
        EXPECT_EQ(channel.last(), (QList<QVariant>{c.kind, 0})) << c.tile;
        ASSERT_FALSE(more.isEmpty()) << c.tile;
        EXPECT_EQ(more.last().at(0).toInt(), c.kind);
    }
    // Two clicks, one from resume (false) and one from news (true). Discover reports through its
    // own signal, and the disc and more clicks add none.
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0), (QList<QVariant>{false, 0}));
    EXPECT_EQ(clicked.at(1), (QList<QVariant>{true, 0}));
    EXPECT_EQ(discovered.count(), 1);
    // The news row's date in mint and its badge; a resume tile never shows the badge.
    QQuickItem* news_tile = part("news_tile");
    EXPECT_EQ(card_text(news_tile, 2).colour, QColor(0x55, 0xDE, 0xC5));
    EXPECT_TRUE(thumbnail_part(part("resume_tile"), "new_box").isNull());
}

}  // namespace
}  // namespace brisquelle::testing
