// The watch page's geometry in the real window: the player's place, the side column and the stacked up-next
// area over a table of window sizes and both layouts, checked on the items and on the drawn pixels; the rows'
// places; scrolling moving the player and the published row range.


#include <gtest/gtest.h>

#include "watch_support.h"

namespace brisquelle::testing {
namespace {

constexpr QRgb kPage = 0xFF0E1014;
const QColor kFrame(0xC0, 0x20, 0x20);

class WatchLayout : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error(); }
    WindowUnderTest w;
};

void expect_rect(const QRectF& actual, const QRectF& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 0.01);
    EXPECT_NEAR(actual.y(), expected.y(), 0.01);
    EXPECT_NEAR(actual.width(), expected.width(), 0.01);
    EXPECT_NEAR(actual.height(), expected.height(), 0.01);
}

TEST_F(WatchLayout, PlayerSideColumnAndUpNextOverWindowSizes) {
    struct Case {
        int width, height;
        bool wide;
        double margin, side_width;
        QRectF player;       // window coordinates
        double header_x;     // window coordinates
        double header_y;     // window coordinates; < 0: stacked 24 px under the information card
        double header_width;
    };
    const double stacked = -1;
    const Case cases[] = {
        {1320, 780, false, 24, 396, {24, 80, 852, 479.25}, 900, 80, 396},
        {1320, 780, true, 24, 396, {0, 56, 1320, 628}, 900, 56 + 644, 396},
        {1920, 1080, false, 24, 402, {24, 80, 1446, 813.375}, 1494, 80, 402},
        {1920, 1080, true, 24, 402, {0, 56, 1920, 928}, 1494, 56 + 944, 402},
        {1016, 780, false, 24, 304.8, {24, 80, 639.2, 359.55}, 687.2, 80, 304.8},
        {1015, 780, false, 24, 0, {24, 80, 967, 543.9375}, 24, stacked, 967},
        {1015, 780, true, 24, 0, {0, 56, 1015, 570.9375}, 24, stacked, 967},
        {720, 780, false, 24, 0, {24, 80, 672, 378}, 24, stacked, 672},
        {719, 780, false, 12, 0, {12, 68, 695, 390.9375}, 12, stacked, 695},
        {640, 520, false, 12, 0, {12, 68, 611.5556, 344}, 12, stacked, 611.5556},
        // A low window: the height bounds the player, the side column stays 24 px right of it.
        {1320, 560, false, 24, 396, {24, 80, 682.6667, 384}, 730.6667, 80, 396},
    };
    w.mw().set_video_frame(solid_frame(kFrame));
    w.mw().watch_suggestions()->update_rows(video_rows(3));
    show_watch_page(w);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << (c.wide ? " wide" : ""));
        w.resize(c.width, c.height);
        w.mw().set_wide_watch_layout(c.wide);
        const QImage frame = w.grab();
        QQuickItem* page = w.find("watch_page");
        EXPECT_NEAR(num(page, "margin"), c.margin, 0.01);
        EXPECT_NEAR(num(page, "side_column_width"), c.side_width, 0.01);
        const QRectF player = rect_of(w.find("player"));
        expect_rect(player, c.player);
        EXPECT_NEAR(w.mw().video_display_width(), c.player.width(), 0.01);

        // Below the player the page shows; left of it the margin (none in the wide layout).
        const QPoint centre = player.center().toPoint();
        EXPECT_TRUE(near(frame.pixel(centre), kFrame, 12));
        EXPECT_TRUE(near(frame.pixel(centre.x(), qRound(player.bottom() + 4)), QColor(kPage)));
        if (!c.wide) {
            EXPECT_TRUE(near(frame.pixel(qRound(player.left() - 4), centre.y()), QColor(kPage)));
            EXPECT_TRUE(near(frame.pixel((player.topLeft() + QPointF(2, 2)).toPoint()), kFrame, 12));
            EXPECT_TRUE(near(frame.pixel((player.bottomRight() - QPointF(3, 3)).toPoint()), kFrame, 12));
        }

        const QRectF details = rect_of(part(w, "watch_details"));
        EXPECT_NEAR(details.x(), c.margin, 0.01);
        EXPECT_NEAR(details.y(), c.wide ? player.bottom() + 16 : player.bottom() + 12, 0.01);
        const QRectF card = rect_of(part(w, "watch_info_card"));
        if (card.top() + 6 < c.height) {
            EXPECT_TRUE(near(frame.pixel(qRound(card.left() + 20), qRound(card.top() + 6)), QColor(0x17, 0x1A, 0x20)));
        }

        const QRectF header = rect_of(part(w, "up_next_header"));
        EXPECT_NEAR(header.x(), c.header_x, 0.01);
        EXPECT_NEAR(header.y(), c.header_y == stacked ? card.bottom() + 24 : c.header_y, 0.01);
        EXPECT_NEAR(header.width(), c.header_width, 0.01);
        EXPECT_EQ(header.height(), 36);
        // The switch (on by default) sits at the header's right end.
        const QRectF track = rect_of(part(w, "up_next_autoplay"));
        expect_rect(track, QRectF(header.right() - 36, header.y() + 8, 36, 20));
        const QPointF on_track = track.topLeft() + QPointF(6, 10);
        if (track.bottom() < c.height) {
            EXPECT_TRUE(near(frame.pixel(on_track.toPoint()), QColor(0x55, 0xDE, 0xC5)));
        } else {
            // A stacked header below the fold: scrolled into view, it shows at the same place less the offset.
            QQuickItem* view = first_below(page, QStringLiteral("watch_view"));
            const double offset = track.bottom() - c.height + 100;
            view->setProperty("contentY", offset);
            const QImage scrolled = w.grab();
            EXPECT_NEAR(rect_of(w.find("player")).y(), c.player.y() - offset, 0.01);
            EXPECT_TRUE(near(scrolled.pixel((on_track - QPointF(0, offset)).toPoint()), QColor(0x55, 0xDE, 0xC5)));
            view->setProperty("contentY", 0);
        }

        // Rows at a 102-px pitch from 44 (side column) or 48 (stacked) under the header's top.
        const auto rows = below(page, QStringLiteral("up_next_row"));
        ASSERT_EQ(rows.size(), 3);
        const double list_top = header.y() + (c.header_y == stacked ? 48 : 44);
        for (int i = 0; i < 3; ++i) {
            expect_rect(rect_of(rows[i]), QRectF(c.header_x, list_top + 102 * i, c.header_width, 94));
            EXPECT_NEAR(num(rows[i], "thumbnail_width"), std::min(c.header_width * 0.44, 168.0), 0.01);
        }
    }
}

// Scrolling moves the player with the content and changes the rows named for thumbnail loading.
TEST_F(WatchLayout, ScrollingMovesThePlayerAndTheVisibleRows) {
    w.mw().watch_suggestions()->update_rows(video_rows(24));
    QQuickItem* page = show_watch_page(w);
    QQuickItem* view = first_below(page, QStringLiteral("watch_view"));
    // At 1320 × 780 the list starts at 68 in the content (688 in the wide layout, under the wide player), and the
    // content ends 32 below the last row.
    EXPECT_EQ(num(view, "contentHeight"), 68 + 24 * 102 + 32);
    struct Case {
        bool wide;
        double offset;
        double player_y;
        float first, end;
    };
    const double bottom = 68 + 24 * 102 + 32 - 724;
    for (const Case& c : {Case{false, 0, 80, 0, 7}, Case{false, 300, 80 - 300, 2, 10},
                          Case{false, bottom, 80 - bottom, 17, 24}, Case{true, 250, 56 - 250, 0, 3}}) {
        SCOPED_TRACE(::testing::Message() << c.offset << (c.wide ? " wide" : ""));
        w.mw().set_wide_watch_layout(c.wide);
        view->setProperty("contentY", c.offset);
        w.grab();
        EXPECT_NEAR(rect_of(w.find("player")).y(), c.player_y, 0.01);
        EXPECT_EQ(w.mw().first_visible_row(), c.first);
        EXPECT_EQ(w.mw().visible_row_end(), c.end);
    }

    // The page keeps its scroll while another page is shown.
    w.mw().set_wide_watch_layout(false);
    view->setProperty("contentY", 300);
    w.mw().set_player_visible(false);
    w.grab();
    w.mw().set_player_visible(true);
    w.grab();
    EXPECT_EQ(num(view, "contentY"), 300);

    // Fewer rows for the next video: the offset comes back within the shorter content, the player with it.
    view->setProperty("contentY", bottom);
    w.mw().watch_suggestions()->update_rows(video_rows(12));
    w.grab();
    EXPECT_EQ(num(view, "contentY"), 68 + 12 * 102 + 32 - 724);
    EXPECT_NEAR(rect_of(w.find("player")).y(), 80 - (68 + 12 * 102 + 32 - 724), 0.01);
    // No rows: nothing to name, nothing to scroll.
    w.mw().watch_suggestions()->update_rows({});
    w.grab();
    EXPECT_EQ(num(view, "contentY"), 0);
    EXPECT_EQ(rect_of(w.find("player")).y(), 80);
    EXPECT_EQ(w.mw().first_visible_row(), 0.f);
    EXPECT_EQ(w.mw().visible_row_end(), 0.f);
}

}  // namespace
}  // namespace brisquelle::testing
