// The window's own parts: notice toast and message dialog, loading shimmer, discover chips, subscriptions
// banner, and outside texts shown as plain text. Text-dependent sizes are checked against measured widths.

#include <QFontMetricsF>
#include <QQuickWindow>
#include <QTest>

#include <cmath>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

// Checks the parts that come and go over the pages by setting MainWindow texts and flags, then
// reading rectangles, properties and pixels of the items that appear. The tests depend on
// precedence and lifetime: an error message displaces a notice without erasing it, and overlapping
// busy flags share one shimmer. Sizes that depend on text are compared with widths measured in the
// window's own font, so they do not assume a particular face. Animation is tested through a clock
// set by hand, and idleness by counting swapped frames.
class MainWindowParts : public MainWindowTest {
protected:
    // Gives the width of one line in the window's font at the given size and weight. Tests add the
    // part's padding to it, so the arguments must match the style the part draws with: 14 px at
    // weight 400 for the notice, 600 for the chip labels.
    qreal advance(const QString& text, int pixel_size = 14, int weight = 400) {
        QFont font = w.window_font();
        font.setPixelSize(pixel_size);
        font.setWeight(QFont::Weight(weight));
        return QFontMetricsF(font).horizontalAdvance(text);
    }
};

TEST_F(MainWindowParts, ToastFitsItsTextAndDialogTakesPrecedence) {
    w.mw().set_notice_text(QStringLiteral("Lien copié"));
    const QRectF toast = rect("notice_toast");
    // The toast is 44 px high and keeps 16 px to the left and bottom edges: 780 - 16 - 44 = 720.
    EXPECT_EQ(toast.topLeft(), QPointF(16, 780 - 60));
    EXPECT_EQ(toast.height(), 44);
    EXPECT_NEAR(toast.width(), advance(QStringLiteral("Lien copié")) + 32, 1.0);
    QImage shot = w.grab();
    // Eight pixels in from the right edge is still within the side padding, so no letter can cover
    // the panel colour there.
    EXPECT_TRUE(near(shot.pixel(int(toast.right()) - 8, int(toast.center().y())), QColor(0x21, 0x25, 0x2D)));
    // The soft shadow darkens the ground just below the panel and fades out within its blur.
    const QRgb under = shot.pixel(int(toast.x()) + 20, int(toast.bottom()) + 2);
    const QRgb far = shot.pixel(int(toast.x()) + 20, int(toast.bottom()) + 14);
    // The margin of 2 levels asks for a real difference, not rounding noise. Both points are in
    // the same column, 2 and 14 px below the panel, and the farther one must already match the
    // ground.
    EXPECT_LT(qBlue(under) + 2, qBlue(far));
    EXPECT_TRUE(near(far, QColor(0x0E, 0x10, 0x14), 2));

    const QString one = QStringLiteral("x");
    w.mw().set_notice_text(one);
    // One letter shows that the toast has no minimum width beyond its padding.
    EXPECT_NEAR(rect("notice_toast").width(), advance(one) + 32, 1.0);
    w.mw().set_notice_text(QString(400, QChar('m')));
    // The long text would be far wider than the window, so the width stops at 1320 less 16 px on
    // both sides.
    EXPECT_EQ(rect("notice_toast").width(), 1320 - 32);

    // The dialog replaces the toast; "Fermer" brings the toast back.
    w.mw().set_notice_text(QStringLiteral("Lien copié"));
    w.mw().set_error_message(QStringLiteral("Lecture impossible (403) : accès refusé"));
    EXPECT_FALSE(w.exists("notice_toast"));
    const QRectF dialog = rect("message_dialog");
    // At its normal height of 60 the dialog also ends 16 px above the bottom edge: 780 - 76 + 60 =
    // 764.
    EXPECT_EQ(dialog, QRectF(16, 780 - 76, 1320 - 32, 60));
    shot = w.grab();
    // The top pixel row is the border, and 4 px further down is the fill; the two probes would
    // agree if the border were lost.
    EXPECT_TRUE(near(shot.pixel(int(dialog.center().x()), int(dialog.y())), QColor(0xE7, 0x83, 0x90), 10));
    EXPECT_TRUE(near(shot.pixel(int(dialog.center().x()), int(dialog.y()) + 4), QColor(0x2C, 0x1C, 0x25)));
    // The button is found by its place as the dialog's last child, so an item added after it would
    // break this lookup; the text check on the next line catches that.
    QQuickItem* close = w.find("message_dialog")->childItems().last();
    EXPECT_EQ(close->property("text").toString(), QStringLiteral("Fermer"));
    // The button ends 12 px inside the dialog's right edge, 1320 - 118 + 90 = 1292 against 1304,
    // and is centred in height: (60 - 36) / 2 = 12.
    EXPECT_EQ(WindowUnderTest::scene_rect(*close), QRectF(1320 - 118, 780 - 76 + 12, 90, 36));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, WindowUnderTest::scene_rect(*close).center().toPoint());
    // The click empties the window's own message property; the dialog goes because of that, and
    // the notice, still set underneath, shows again.
    EXPECT_EQ(w.mw().error_message(), QString());
    EXPECT_FALSE(w.exists("message_dialog"));
    EXPECT_TRUE(w.exists("notice_toast"));
}

TEST_F(MainWindowParts, DialogGrowsUpwardsAndClosesByKey) {
    // Spaces alone still show the dialog.
    w.mw().set_error_message(QStringLiteral("   "));
    // The condition is a non-empty text, with no trimming.
    EXPECT_TRUE(w.exists("message_dialog"));

    // Enough words to wrap over several lines; the bottom edge must stay at 764 while the top
    // moves up.
    QStringList words;
    for (int i = 0; i < 120; ++i) words << QStringLiteral("échec");
    w.mw().set_error_message(words.join(' '));
    const QRectF tall = rect("message_dialog");
    EXPECT_GT(tall.height(), 60);
    EXPECT_EQ(tall.bottom(), 780 - 16);

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(key);
        w.mw().set_error_message(QStringLiteral("Lecture impossible"));
        // The message was emptied by the previous key, which removed the dialog, so the button has
        // to be looked up anew in each round.
        QQuickItem* close = w.find("message_dialog")->childItems().last();
        EXPECT_FALSE(close->hasActiveFocus());
        // The button does not take the focus by itself, so the keys reach it only after this call.
        close->forceActiveFocus();
        // An ordinary key must leave the dialog open, so that the closing seen next is due to the
        // tested key.
        QTest::keyClick(&w.window(), Qt::Key_A);
        EXPECT_TRUE(w.exists("message_dialog"));
        QTest::keyClick(&w.window(), key);
        EXPECT_EQ(w.mw().error_message(), QString());
    }
}

TEST_F(MainWindowParts, ShimmerFollowsTheInjectedClock) {
    QObject* root = &w.window();
    // The clock is switched to the injected value before the shimmer is made, so the band's
    // position depends on the number set here and not on elapsed time.
    root->setProperty("animation_clock_injected", true);
    root->setProperty("animation_clock_ms", 2800.0);
    w.mw().set_search_busy(true);
    QQuickItem* track = w.find("loading_shimmer");
    ASSERT_NE(track, nullptr);
    // The track covers the last 2 px of the 56-px header.
    EXPECT_EQ(WindowUnderTest::scene_rect(*track), QRectF(0, 54, 1320, 2));
    // The band starts and ends its way outside the track, so clipping is needed to keep it from
    // showing there.
    EXPECT_TRUE(track->clip());
    QQuickItem* band = track->childItems().first();
    EXPECT_EQ(band->width(), 1320 * 0.4);
    // At 2800 ms the band is wholly left of the track, at -528. In 700 ms it moves 0.7 of the
    // width to 396, half of the 1.4 widths between entering at -0.4 and leaving at 1.
    EXPECT_NEAR(band->x(), -0.4 * 1320, 1e-3);
    root->setProperty("animation_clock_ms", 2800.0 + 700);
    EXPECT_NEAR(band->x(), 0.3 * 1320, 1e-3);

    // Overlapping flags keep one shimmer; a resize changes its span at once.
    w.mw().set_stream_loading(true);
    w.mw().set_search_busy(false);
    EXPECT_EQ(w.find("loading_shimmer"), track);
    w.resize(1000, 780);
    EXPECT_NEAR(band->x(), 0.3 * 1000, 1e-3);
    w.mw().set_stream_loading(false);
    EXPECT_FALSE(w.exists("loading_shimmer"));
}

TEST_F(MainWindowParts, FramesOnlyWhileSomethingIsBusy) {
    int frames = 0;
    QObject::connect(&w.window(), &QQuickWindow::frameSwapped, [&] { ++frames; });
    // The first frames after showing the window are let through before counting starts again from
    // zero.
    process_for(300ms);
    frames = 0;
    process_for(400ms);
    EXPECT_EQ(frames, 0);

    w.mw().set_home_refresh_busy(true);
    // Waiting for a number of frames, not for a fixed time, keeps a slow renderer from failing the
    // test.
    EXPECT_TRUE(process_until([&] { return frames > 5; })) << "the shimmer draws frame after frame";
    w.mw().set_home_refresh_busy(false);
    // Frames already under way when the flag drops may still arrive, so they are let out before
    // the second idle count.
    process_for(200ms);
    frames = 0;
    process_for(400ms);
    EXPECT_EQ(frames, 0);
}

TEST_F(MainWindowParts, ChipsSelectionWidthsAndClicks) {
    const QStringList labels = {"Tout", "Musique", "Jeux vidéo", "En direct", "Actualités",
                                "Sport", "Cuisine", "Science",    "Humour",    "Podcasts"};
    w.mw().discover_chips()->replace_rows(std::vector<QString>(labels.begin(), labels.end()));
    // The chosen index counts on the search page; further down, Home shows the first chip as
    // selected instead.
    w.mw().set_current_page(QStringLiteral("Recherche"));
    w.mw().set_selected_discover_chip(3);
    w.grab();
    auto chips = w.items(QStringLiteral("discover_chip"));
    ASSERT_EQ(chips.size(), 10);
    // The items are put in order from left to right, so that index i here is row i of the labels
    // whatever order the lookup returns.
    std::sort(chips.begin(), chips.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    qreal x = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chips[i]->property("label").toString(), labels[i]);
        // The bold face's hinted advance in the scene differs from the unhinted metrics by up to 2 px.
        EXPECT_NEAR(chips[i]->width(), advance(labels[i], 14, 600) + 24, 2.0);
        EXPECT_NEAR(chips[i]->x(), x, 1.0);
        // The running position uses the measured item width plus the 12-px gap, so the 2-px
        // tolerance on widths does not add up along the row.
        x += chips[i]->width() + 12;
        EXPECT_EQ(chips[i]->property("selected").toBool(), i == 3);
        EXPECT_EQ(chips[i]->property("color").value<QColor>(),
                  i == 3 ? QColor(0x55, 0xDE, 0xC5) : QColor(0x21, 0x25, 0x2D));
    }
    // The bar clips at the page area's right edge.
    const QRectF bar = rect("discover_chip_bar");
    // The bar has a left inset but no right one: it ends at 264 + 1056 = 1320, and chips beyond
    // that are cut off.
    EXPECT_EQ(bar, QRectF(264, 56, 1320 - 240 - 24, 56));

    w.mw().set_current_page(QStringLiteral("Accueil"));
    EXPECT_TRUE(chips[0]->property("selected").toBool());
    EXPECT_FALSE(chips[3]->property("selected").toBool());

    int chosen = -1;
    QObject::connect(&w.mw(), &MainWindow::discover_chip_chosen, [&](int index) { chosen = index; });
    QTest::mouseClick(&w.window(), Qt::LeftButton, {},
                      WindowUnderTest::scene_rect(*chips[2]).center().toPoint());
    // The callback carries the row index, so "Jeux vidéo", the third label, gives 2.
    EXPECT_EQ(chosen, 2);
}

TEST_F(MainWindowParts, BannerSitsAboveTheLoadMoreRoom) {
    const QString text = QStringLiteral("Abonnement supprimé ; lecture inchangée.");
    w.mw().set_subscriptions_status_text(text);
    // With no load-more room the banner lies on the bottom edge, 24 px high and inset by 24 on
    // both sides of the page area.
    EXPECT_EQ(rect("subscriptions_banner"), QRectF(240 + 24, 780 - 24, 1320 - 240 - 48, 24));
    w.mw().set_current_page(QStringLiteral("Recherche"));
    w.mw().set_search_has_more(true);
    // A search with more results reserves 52 px below, which lifts the banner from 756 to 704.
    EXPECT_EQ(rect("subscriptions_banner").y(), 780 - 24 - 52);
    EXPECT_EQ(rect("search_more_row").bottom(), 780 - 10);
    w.resize(719, 780);
    // At 719 there is no column and the inset is 12, so the width is 719 - 24 = 695.
    EXPECT_EQ(rect("subscriptions_banner"), QRectF(12, 780 - 24 - 52, 719 - 24, 24));
    w.mw().set_player_visible(true);
    EXPECT_TRUE(w.exists("subscriptions_banner"));
    // The watch page hides the banner with the rest of the page area but does not destroy it.
    EXPECT_FALSE(w.find("subscriptions_banner")->isVisible());
}

// Each load-more row is centred over the page area (the window right of the navigation column), its top 46 px
// above the window's bottom edge, whatever the navigation column's width.
TEST_F(MainWindowParts, LoadMoreRowsSitCentredOverThePageArea) {
    struct Case {
        int width, height;
        const char* page;
        const char* row;
        QRectF expected;  // window coordinates
    };
    // The x value is the column width plus half the free space of the page area. At 1320 this area
    // is 1080 wide: (1080 - 240) / 2 = 420 and (1080 - 280) / 2 = 400. The y value is the height
    // less 46, so 780 gives 734.
    const Case cases[] = {
        {1320, 780, "Recherche", "search_more_row", QRectF(240 + 420, 734, 240, 36)},
        {1320, 780, "Vidéos des abonnements", "channel_videos_more_row", QRectF(240 + 400, 734, 280, 36)},
        // A page area 1000 wide beside the 72-px rail.
        {1072, 800, "Recherche", "search_more_row", QRectF(72 + 380, 754, 240, 36)},
        {1072, 800, "Vidéos des abonnements", "channel_videos_more_row", QRectF(72 + 360, 754, 280, 36)},
        // No navigation column: the page area is the whole window.
        {640, 600, "Recherche", "search_more_row", QRectF(200, 554, 240, 36)},
        {640, 600, "Vidéos des abonnements", "channel_videos_more_row", QRectF(180, 554, 280, 36)},
    };
    // The first two rows need the 240-px column, which a folded navigation would reduce to 72.
    w.mw().set_navigation_expanded(true);
    // Both flags are on for the whole loop, so the current page alone decides which row exists.
    w.mw().set_search_has_more(true);
    w.mw().set_channel_videos_has_more(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{}x{} {}", c.width, c.height, c.row));
        w.resize(c.width, c.height);
        w.mw().set_current_page(QString::fromUtf8(c.page));
        ASSERT_TRUE(w.exists(c.row));
        EXPECT_EQ(rect(c.row), c.expected);
    }
}

// Markup in outside texts shows literally: each text is plain and as wide as the literal characters.
TEST_F(MainWindowParts, OutsideTextsArePlain) {
    // Read as rich text, the tags would vanish from the layout and the text would be narrower than
    // its characters; the image address is the local machine.
    const QString markup = QStringLiteral("<b>gras</b> <img src=\"http://127.0.0.1:9/x.png\">");
    w.mw().set_notice_text(markup);
    w.mw().set_subscriptions_status_text(markup);
    w.mw().set_current_video_title(markup);
    w.mw().set_current_video_channel(markup);
    w.grab();
    int found = 0;
    for (QQuickItem* item : w.items(QString())) {
        // QQuickText is the class behind the QML Text element. Comparing the whole string leaves
        // out the other texts of the window.
        if (!item->inherits("QQuickText") || item->property("text").toString() != markup) continue;
        ++found;
        EXPECT_EQ(item->property("textFormat").toInt(), 0);  // Text.PlainText
    }
    // The notice, the banner, the now-playing bar's title and channel, and the (hidden) watch page's.
    EXPECT_EQ(found, 6);
    EXPECT_NEAR(rect("notice_toast").width(), advance(markup) + 32, 1.0);
    // The dialog comes after the count, because it takes the notice's place and would alter the
    // number found.
    w.mw().set_error_message(markup);
    QQuickItem* message = w.find("message_dialog")->childItems().first();
    EXPECT_EQ(message->property("textFormat").toInt(), 0);
    EXPECT_EQ(message->property("text").toString(), markup);
}

}  // namespace
}  // namespace brisquelle::testing
