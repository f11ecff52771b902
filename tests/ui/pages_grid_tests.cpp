// The grid page in the real window: columns and cells by page width, the centred container, the tiles its lazy
// view makes, empty state and placeholders, and the card's parts.

#include <QAccessible>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "navigation_test_support.h"
#include "pages_support.h"

namespace brisquelle::testing {
namespace {

class GridPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        w.mw().set_current_page(Page::Subscriptions);
        page = w.create(QStringLiteral("VideoGridPage { width: 1000; height: 700 }"));
        ASSERT_NE(page, nullptr);
        page->setProperty("videos", QVariant::fromValue(&model));
    }
    QQuickItem* view() { return first_below(page, QStringLiteral("grid_view")); }
    QQuickItem* tile_at(int index) { return cell_at(view(), index); }

    WindowUnderTest w;
    VideoItemModel model;
    QQuickItem* page = nullptr;
};

TEST_F(GridPage, ColumnsCellsAndContainerByWidth) {
    model.update_rows(video_rows(8));
    struct Case {
        int width;
        int columns;
        qreal tile_width, container_x;
    };
    for (const Case& c : {Case{1000, 3, 316, 0}, Case{595, 1, 575, 0}, Case{596, 2, 280, 0},
                          Case{300, 1, 280, 0}, Case{20, 1, 1, 0}, Case{2500, 6, (2200.0 - 80) / 6, 140}}) {
        page->setWidth(c.width);
        w.grab();
        SCOPED_TRACE(c.width);
        EXPECT_EQ(page->property("columns").toInt(), c.columns);
        EXPECT_FLOAT_EQ(num(page, "tile_width"), c.tile_width);
        EXPECT_FLOAT_EQ(view()->x(), c.container_x);
    }
    page->setWidth(1000);
    w.grab();
    QQuickItem* tile7 = tile_at(7);
    ASSERT_NE(tile7, nullptr);
    EXPECT_EQ(QRectF(tile7->x(), tile7->y(), tile7->width(), tile7->height()), QRectF(332, 627.5, 316, 281.75));
    // 8 tiles at 3 columns: 3 grid rows, less the last gap, plus 16 below.
    EXPECT_EQ(num(view(), "contentHeight"), 3 * 313.75 - 32 + 16);
}

// The view makes the cards of the grid rows in the viewport and of the band around it, and none farther away.
TEST_F(GridPage, DrawsOneGridRowAroundTheViewport) {
    model.update_rows(video_rows(60));
    w.grab();
    // Grid rows 313.75 apart: scrolled to 2 rows, the viewport (700) spans grid rows 2 to 4.
    view()->setProperty("contentY", 2 * 313.75);
    w.grab();
    EXPECT_EQ(num(page, "first_visible_row"), 6);
    EXPECT_EQ(num(page, "visible_row_end"), 15);
    // Scrolled to 5 rows, it spans grid rows 5 to 7: their cards are made, none two grid rows or more away.
    view()->setProperty("contentY", 5 * 313.75);
    w.grab();
    EXPECT_EQ(num(page, "first_visible_row"), 15);
    EXPECT_EQ(num(page, "visible_row_end"), 24);
    const QList<int> made = made_cells(view());
    for (int i : index_range(15, 23)) EXPECT_TRUE(made.contains(i)) << i;
    ASSERT_FALSE(made.isEmpty());
    EXPECT_GE(made.first(), 9) << ::testing::PrintToString(made);
    EXPECT_LT(made.last(), 30) << ::testing::PrintToString(made);
}

// Tab goes through the tiles in model order, row after row, and scrolls the focused one into view.
TEST_F(GridPage, TabGoesThroughTheTilesInOrder) {
    model.update_rows(video_rows(30));
    w.grab();
    tile_at(0)->forceActiveFocus();
    for (int i = 0; i < 13; ++i) QTest::keyClick(&w.window(), Qt::Key_Tab);
    QQuickItem* tile = tile_at(13);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->hasActiveFocus());
    // Tile 13 is the second of grid row 4, at 1255 in the content: the view ends with its row (to the pixel).
    EXPECT_EQ(QPointF(tile->x(), tile->y()), QPointF(332, 4 * 313.75));
    EXPECT_NEAR(num(view(), "contentY"), 5 * 313.75 - 700, 0.5);
}

TEST_F(GridPage, EmptyStateAndPlaceholders) {
    w.grab();
    QQuickItem* empty = first_below(page, QStringLiteral("empty_state"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(first_below(empty, QStringLiteral("empty_title"))->property("text").toString(),
              QStringLiteral("Votre prochaine vidéo vous attend"));
    EXPECT_EQ(first_below(empty, QStringLiteral("empty_text"))->property("text").toString(),
              QStringLiteral("Lancez une recherche ou retrouvez vos vidéos dans la bibliothèque."));
    page->setHeight(120);
    w.grab();
    EXPECT_EQ(first_below(page, QStringLiteral("empty_state"))->height(), 120);

    page->setHeight(700);
    page->setProperty("loading", true);
    w.grab();
    EXPECT_EQ(first_below(page, QStringLiteral("empty_state")), nullptr);
    auto blocks = below(page, QStringLiteral("grid_placeholder"));
    ASSERT_EQ(blocks.size(), 6);
    EXPECT_EQ(QRectF(blocks[4]->x(), blocks[4]->y(), blocks[4]->width(), blocks[4]->height()),
              QRectF(332, 313.75, 316, 177.75));
    page->setWidth(500);
    w.grab();
    EXPECT_EQ(below(page, QStringLiteral("grid_placeholder")).size(), 2);
    model.update_rows(video_rows(1));
    w.grab();
    EXPECT_TRUE(below(page, QStringLiteral("grid_placeholder")).isEmpty());
    EXPECT_EQ(first_below(page, QStringLiteral("empty_state")), nullptr);
}

TEST_F(GridPage, CardPartsPointsAndCallbacks) {
    std::vector<VideoItem> list = video_rows(5);
    list[1].favorite = true;
    list[1].live = true;
    list[1].progress = 0.5f;
    model.update_rows(list);
    page->setWidth(300);  // one column of 280-px cards
    w.grab();
    QQuickItem* card = tile_at(1);
    ASSERT_NE(card, nullptr);
    view()->setProperty("contentY", card->y());
    w.grab();
    const QRectF at = WindowUnderTest::scene_rect(*card);
    EXPECT_EQ(at.topLeft(), QPointF(0, 0));
    QQuickItem* more_button = first_below(card, QStringLiteral("card_more"));
    EXPECT_EQ(QRectF(more_button->x(), more_button->y(), more_button->width(), more_button->height()),
              QRectF(252, 165.5, 28, 28));
    EXPECT_EQ(card_text(card, 0).box.width(), 204);
    EXPECT_EQ(card_text(card, 2).box.width(), 224);
    // A favourite keeps its heart without hover; the live badge replaces the duration.
    EXPECT_EQ(thumbnail_part(card, "favorite_box"), QRectF(242, 6, 32, 32));
    EXPECT_EQ(thumbnail_part(card, "live_box"), QRectF(198, 131.5, 76, 20));
    EXPECT_TRUE(thumbnail_part(card, "duration_box").isNull());
    EXPECT_EQ(thumbnail_part(card, "progress_box"), QRectF(0, 153.5, 280, 4));
    // The card reads as one button: its badge, its caption and the heart's action describe it.
    const AssistiveTechnology listening;
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(card);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Description).toStdString(), "EN DIRECT, 10 vues, Retirer des favoris");

    QSignalSpy clicked(page, SIGNAL(item_clicked(int)));
    QSignalSpy channel(page, SIGNAL(item_channel_clicked(int)));
    QSignalSpy favourite(page, SIGNAL(item_favorite_clicked(int)));
    QSignalSpy more(page, SIGNAL(item_more(int, QPointF)));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, heart_rect(card).center().toPoint());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, disc_rect(card).center().toPoint());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, WindowUnderTest::scene_rect(*more_button).center().toPoint());
    EXPECT_EQ(clicked.count(), 0);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(100, 60));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toInt(), 1);
    EXPECT_EQ(channel.count(), 1);
    EXPECT_EQ(favourite.count(), 1);
    ASSERT_EQ(more.count(), 1);
    EXPECT_EQ(more.first().at(0).toInt(), 1);
    EXPECT_EQ(more.first().at(1).toPointF(), QPointF(252, 193.5));
    EXPECT_TRUE(card->hasActiveFocus());
}

TEST_F(GridPage, DurationLabelHugsItsTextAndClearsTheBar) {
    std::vector<VideoItem> list = video_rows(2);
    list[1].progress = 0.3f;
    list[1].duration = QStringLiteral("1:02:03:04:05:06:07");
    model.update_rows(list);
    page->setWidth(300);
    w.grab();
    const QRectF label0 = thumbnail_part(tile_at(0), "duration_box");
    ASSERT_FALSE(label0.isNull());
    QFont font = w.window_font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    const qreal text_width = QFontMetricsF(font).horizontalAdvance(QStringLiteral("12:34"));
    EXPECT_NEAR(label0.width(), text_width + 10, 0.5);
    EXPECT_NEAR(label0.x(), 280 - text_width - 16, 0.5);
    EXPECT_EQ(label0.y(), 157.5 - 26);
    EXPECT_EQ(label0.height(), 20);
    // With the progress bar the label sits 10 above the bottom; on a narrow card it keeps 6 px on each side.
    QQuickItem* card1 = tile_at(1);
    EXPECT_EQ(thumbnail_part(card1, "duration_box").y(), 157.5 - 30);
    card1->setWidth(40);
    w.grab();
    const QRectF label1 = thumbnail_part(card1, "duration_box");
    EXPECT_EQ(label1.width(), 28);
    EXPECT_EQ(label1.x(), 6);
    EXPECT_EQ(thumbnail_part(card1, "progress_box").width(), 40);
}

// The thumbnail paints its parts where it says they are, in their colours over the picture (0x306090): the
// badges' grounds beside their captions, the bar's fill and track.
TEST_F(GridPage, ThumbnailPaintsItsPartsInTheirBoxes) {
    std::vector<VideoItem> list = video_rows(2);
    list[0].live = true;
    list[1].progress = 0.5f;
    model.update_rows(list);
    page->setWidth(600);  // two columns
    const QImage frame = w.grab();
    const auto at = [&](int tile, const char* box, qreal x, qreal y) {
        const QRectF part = thumbnail_part(tile_at(tile), box);
        const QPointF origin = WindowUnderTest::scene_rect(*thumbnail_of(tile_at(tile))).topLeft();
        return frame.pixel((origin + part.topLeft() + QPointF(x, y)).toPoint());
    };
    struct Case {
        int tile;
        const char* box;
        qreal x, y;
        QColor colour;
    };
    for (const Case& c : {Case{0, "live_box", 3, 10, QColor(0xC6, 0x28, 0x28)},
                          Case{1, "duration_box", 2, 10, QColor(0x0A, 0x13, 0x1D)},
                          Case{1, "progress_box", 20, 2, QColor(0x55, 0xDE, 0xC5)},
                          Case{1, "progress_box", 270, 2, QColor(0x75, 0x95, 0xB5)}}) {
        SCOPED_TRACE(std::string(c.box) + " of tile " + std::to_string(c.tile));
        ASSERT_FALSE(thumbnail_part(tile_at(c.tile), c.box).isNull());
        EXPECT_TRUE(near(at(c.tile, c.box, c.x, c.y), c.colour, 8)) << std::hex << at(c.tile, c.box, c.x, c.y);
    }
    // No duration beside the live badge: that corner shows the picture.
    EXPECT_TRUE(near(at(0, "live_box", -40, 10), QColor(0x30, 0x60, 0x90)));
}

}  // namespace
}  // namespace brisquelle::testing
