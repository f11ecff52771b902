// The picture items (thumbnail, avatar, icon) draw shared pictures: one rasterisation per distinct content, kept
// within the cache's bound, and a reused list delegate shows the picture of the row it takes.

#include <QImage>
#include <QTest>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "items/picture_cache.h"
#include "items/picture_item.h"
#include "items/window_textures.h"
#include "items/video_row_texts.h"
#include "pages_support.h"

namespace brisquelle::testing {
namespace {

QImage filled(int width, int height, QColor colour) {
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    picture.fill(colour);
    return picture;
}

// 100 × 100 pictures of 40 000 bytes in a budget of two and a half: the least recently used goes first, and a
// picture asked again is made only when it went.
TEST(PictureCacheTest, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    PictureCache cache(100'000);
    int made = 0;
    const auto get = [&](const char* key, QColor colour) {
        return cache.get(QByteArray(key), [&] {
            ++made;
            return filled(100, 100, colour);
        });
    };
    const QImage a = get("a", Qt::red);
    get("b", Qt::green);
    EXPECT_EQ(get("a", Qt::blue).cacheKey(), a.cacheKey());  // kept: not made again
    EXPECT_EQ(made, 2);
    get("c", Qt::blue);  // over the budget: "b" goes
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.bytes(), 80'000);
    EXPECT_EQ(get("a", Qt::blue).pixel(0, 0), QColor(Qt::red).rgba());
    EXPECT_EQ(made, 3);
    EXPECT_EQ(get("b", Qt::yellow).pixel(0, 0), QColor(Qt::yellow).rgba());
    EXPECT_EQ(made, 4);
    EXPECT_EQ(cache.count(), 2);
    // A picture larger than the whole budget is still shown, alone.
    EXPECT_EQ(cache.get("large", [] { return filled(200, 200, Qt::black); }).width(), 200);
    EXPECT_EQ(cache.count(), 1);
}

// A picture drawn from an image is kept while someone else holds the image; once nothing does, nothing can ask
// for it again, and it goes at the next insert, under the budget as before.
TEST(PictureCacheTest, APictureDrawnFromAnImageGoesOnceNothingElseHoldsTheImage) {
    PictureCache cache(1'000'000);
    int made = 0;
    const auto drawn_from = [&](const QImage& source) {
        return cache.get(QByteArray::number(source.cacheKey()), source, [&] {
            ++made;
            return filled(100, 100, Qt::red);
        });
    };
    std::optional<QImage> kept = filled(480, 360, Qt::green), dropped = filled(480, 360, Qt::blue);
    drawn_from(*kept);
    drawn_from(*dropped);
    drawn_from(*kept);
    EXPECT_EQ(made, 2);
    dropped.reset();
    EXPECT_EQ(cache.count(), 2) << "nothing inserted since";
    cache.get("plain", [] { return filled(100, 100, Qt::black); });
    EXPECT_EQ(cache.count(), 2);
    EXPECT_EQ(cache.bytes(), 80'000);
    drawn_from(*kept);
    EXPECT_EQ(made, 2) << "the picture of an image still held stays";
}

class PictureItems : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        w.mw().set_current_page(Page::Subscriptions);
    }
    static const std::vector<PictureLayer>& layers_of(QQuickItem* item) {
        return static_cast<PictureItem*>(item)->layers();
    }
    static std::vector<qint64> picture_keys(QQuickItem* item) {
        std::vector<qint64> keys;
        for (const PictureLayer& layer : layers_of(item)) keys.push_back(layer.picture.cacheKey());
        return keys;
    }
};

// Two highlighted thumbnails of one size without an image rasterise their ground, ring and duration badge once,
// and both draw them; another size makes its own ground and ring, and the same duration badge serves it.
TEST_F(PictureItems, ThumbnailsShareTheirPartsPerSize) {
    const QString thumbnail = QStringLiteral(
        "ThumbnailPicture { width: %1; height: %2; duration: '4:05'; highlighted: true }");
    w.grab();  // the window's own pictures
    const qint64 before = picture_cache().made();
    QQuickItem* first = w.create(thumbnail.arg(320).arg(180), 100, 300);
    QQuickItem* second = w.create(thumbnail.arg(320).arg(180), 500, 300);
    QImage shot = w.grab();
    ASSERT_EQ(layers_of(first).size(), 3u);
    EXPECT_EQ(picture_keys(first), picture_keys(second));
    // None when an earlier test of the program made them.
    EXPECT_LE(picture_cache().made() - before, 3);
    for (const int x : {100, 500}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(near(shot.pixel(x + 1, 300 + 90), QColor(0x55, 0xDE, 0xC5), 8));     // the ring
        EXPECT_TRUE(near(shot.pixel(x + 160, 300 + 90), QColor(0x39, 0x40, 0x4C), 8));   // the play mark
        EXPECT_TRUE(near(shot.pixel(x + 40, 300 + 90), QColor(0x18, 0x1C, 0x23), 8));    // the placeholder ground
    }
    const qint64 shared = picture_cache().made();
    second->setSize(QSizeF(240, 135));
    shot = w.grab();
    EXPECT_EQ(picture_cache().made() - shared, 2);
    ASSERT_EQ(layers_of(second).size(), 3u);
    EXPECT_NE(picture_keys(second)[0], picture_keys(first)[0]);
    EXPECT_EQ(picture_keys(second)[2], picture_keys(first)[2]);
    EXPECT_TRUE(near(shot.pixel(500 + 1, 300 + 67), QColor(0x55, 0xDE, 0xC5), 8));
    // The duration badge's end: its ground, 0xCC of black, over the placeholder's.
    const QPoint badge(500 + 240 - 6 - 3, 300 + 135 - 6 - 10);
    const QColor badge_ground(5, 6, 7);
    EXPECT_TRUE(near(shot.pixel(badge), badge_ground, 4)) << std::hex << shot.pixel(badge);
    // Hover goes: the ring layer goes, the rest stays as it was; it comes back, and every layer is drawn where
    // the item is (the last one is added again).
    second->setProperty("highlighted", false);
    shot = w.grab();
    ASSERT_EQ(layers_of(second).size(), 2u);
    EXPECT_EQ(picture_keys(second)[1], picture_keys(first)[2]);
    EXPECT_TRUE(near(shot.pixel(500 + 1, 300 + 67), QColor(0x18, 0x1C, 0x23), 8));
    second->setProperty("highlighted", true);
    shot = w.grab();
    ASSERT_EQ(layers_of(second).size(), 3u);
    EXPECT_TRUE(near(shot.pixel(500 + 1, 300 + 67), QColor(0x55, 0xDE, 0xC5), 8)) << std::hex << shot.pixel(501, 367);
    EXPECT_TRUE(near(shot.pixel(badge), badge_ground, 4)) << std::hex << shot.pixel(badge);
}

// A picture that no item shows any more keeps its texture on the window's shelf: shown again, it is drawn with no
// texture made for it. The shelf keeps within its budget, the least recently released leaving first.
TEST_F(PictureItems, PicturesShownAgainReuseTheirTexturesWithinTheShelfsBudget) {
    const QString ground = QStringLiteral("ThumbnailPicture { width: %1; height: %2 }");
    const auto shown_then_dropped = [&](int width, int height) {
        QQuickItem* item = w.create(ground.arg(width).arg(height), 20, 20);
        const QImage shot = w.grab();
        delete item;
        w.grab();  // the item's node goes with this frame
        return shot;
    };
    w.grab();
    shown_then_dropped(333, 187);
    const qint64 made = window_textures_made();
    const qsizetype shelved = shelved_texture_bytes(w.window());
    EXPECT_GE(shelved, 333 * 187 * 4);
    const QImage again = shown_then_dropped(333, 187);
    EXPECT_EQ(window_textures_made(), made);
    EXPECT_TRUE(near(again.pixel(20 + 40, 20 + 90), QColor(0x18, 0x1C, 0x23), 8)) << std::hex << again.pixel(60, 110);
    // Grounds of some 5.8 MB each, eight in a row: the shelf keeps the newest that fit.
    for (int i = 0; i < 8; ++i) shown_then_dropped(1600, 900 + i);
    EXPECT_LE(shelved_texture_bytes(w.window()), kTextureShelfBytes);
    EXPECT_GT(shelved_texture_bytes(w.window()), kTextureShelfBytes - 2 * 1600 * 908 * 4);
    const qint64 filled = window_textures_made();
    shown_then_dropped(1600, 907);
    EXPECT_EQ(window_textures_made(), filled);
    shown_then_dropped(1600, 900);
    EXPECT_EQ(window_textures_made(), filled + 1);
    shown_then_dropped(333, 187);
    EXPECT_EQ(window_textures_made(), filled + 2);
}

// A thumbnail's picture is drawn from the video's image: once no row holds the image any more, the picture
// leaves the cache, and its texture leaves the shelf with it.
TEST_F(PictureItems, TheTextureOfAThumbnailWhoseImageWentLeavesTheShelf) {
    const QString shown = QStringLiteral("ThumbnailPicture { width: 333; height: 187 }");
    w.grab();
    const qsizetype before = shelved_texture_bytes(w.window());
    std::optional<QImage> image = filled(480, 360, QColor(0x30, 0x90, 0x60));
    QQuickItem* item = w.create(shown, 20, 20);
    item->setProperty("image", *image);
    w.grab();
    delete item;
    w.grab();  // the item's node goes with this frame
    EXPECT_GE(shelved_texture_bytes(w.window()) - before, 333 * 187 * 4);

    image.reset();
    // The next picture made in the window sweeps what no one can ask for.
    QQuickItem* other = w.create(shown, 20, 20);
    other->setProperty("image", filled(480, 360, QColor(0x90, 0x30, 0x60)));
    w.grab();
    EXPECT_LT(shelved_texture_bytes(w.window()) - before, 333 * 187 * 4);
}

// A page that is hidden keeps its rows, but their pictures let go of their layers and textures; shown again, they
// take them back from the cache and the shelf, with nothing drawn or uploaded again.
TEST_F(PictureItems, AHiddenPageLetsGoOfItsPicturesAndShowsThemAgainFromTheShelf) {
    QQuickItem* page = w.create(QStringLiteral(
        "Item { width: 333; height: 187; ThumbnailPicture { objectName: 'thumb'; width: 333; height: 187 } }"), 20, 20);
    QQuickItem* thumb = first_below(page, QStringLiteral("thumb"));
    ASSERT_NE(thumb, nullptr);
    const QColor green(0x30, 0x90, 0x60);
    thumb->setProperty("image", filled(480, 360, green));
    w.grab();
    ASSERT_FALSE(layers_of(thumb).empty());
    const qint64 base_key = layers_of(thumb).front().picture.cacheKey();
    const qsizetype shelved = shelved_texture_bytes(w.window());
    const qint64 drawn = picture_cache().made(), uploaded = window_textures_made();

    page->setVisible(false);
    w.grab();
    EXPECT_TRUE(layers_of(thumb).empty());
    EXPECT_GE(shelved_texture_bytes(w.window()) - shelved, 333 * 187 * 4);

    page->setVisible(true);
    const QImage shot = w.grab();
    ASSERT_FALSE(layers_of(thumb).empty());
    EXPECT_EQ(layers_of(thumb).front().picture.cacheKey(), base_key);
    EXPECT_EQ(picture_cache().made(), drawn);
    EXPECT_EQ(window_textures_made(), uploaded);
    EXPECT_TRUE(near(shot.pixel(20 + 160, 20 + 90), green, 8)) << std::hex << shot.pixel(180, 110);
}

// The heart on its disc, drawn by the thumbnail in a tile as the rows and cards have it: the disc darkens under
// the pointer (also when the heart comes under a pointer already there), the heart is mint and filled on a
// favourite, a white outline otherwise; the tile stays hovered over the picture and the disc; only a click on the
// disc is the heart's, every other press reaches the tile, which keeps the pointing hand over both.
TEST_F(PictureItems, TheHeartsDiscHoversAndTakesOnlyItsOwnClicks) {
    QQuickItem* host = w.create(QStringLiteral(
        "VideoTileItem { id: host; width: 320; height: 180; property int opened: 0; property int hearts: 0\n"
        " onPointer_clicked: host.opened++\n"
        " ThumbnailPicture { id: thumb; objectName: 'thumb'; width: 320; height: 180; show_favorite: true;"
        " favorite_icon: thumb.favorite ? Icons.heart_filled : Icons.heart_outline;"
        " onFavorite_clicked: host.hearts++ } }"),
        100, 300);
    ASSERT_NE(host, nullptr);
    QQuickItem* thumb = first_below(host, QStringLiteral("thumb"));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->property("favorite_box").toRectF(), QRectF(282, 6, 32, 32));
    const QPoint disc(100 + 298, 300 + 9);     // on the disc, above the heart
    const QPoint heart(100 + 298, 300 + 22);   // the heart's middle: inside the filled one, within the outline
    const QPoint beside(100 + 200, 300 + 90);  // the picture, away from the disc
    // The placeholder's ground under 0xA0 and 0xE0 of black.
    const QColor resting(9, 10, 13), hovered(3, 3, 4), mint(0x55, 0xDE, 0xC5);
    // The heart's layer: its mostly covered pixels in `ink`, its middle covered or not.
    const auto check_heart = [&](QColor ink, bool filled_middle) {
        const std::vector<PictureLayer>& layers = layers_of(thumb);
        ASSERT_EQ(layers.size(), 3u);  // the ground, the disc, the heart
        EXPECT_EQ(layers[1].rect, QRectF(282, 6, 32, 32));
        EXPECT_EQ(layers[2].rect, QRectF(289, 13, 18, 18));
        const QImage picture = layers[2].picture.convertToFormat(QImage::Format_ARGB32);
        int covered = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) >= 128) {
                    ++covered;
                    EXPECT_TRUE(near(picture.pixel(x, y), ink, 4)) << x << "," << y;
                }
        EXPECT_GT(covered, 40);
        EXPECT_EQ(qAlpha(picture.pixel(9, 9)) == 255, filled_middle);
    };

    QTest::mouseMove(&w.window(), beside);
    QImage shot = w.grab();
    check_heart(Qt::white, false);
    EXPECT_TRUE(near(shot.pixel(disc), resting, 3)) << std::hex << shot.pixel(disc);
    EXPECT_TRUE(near(shot.pixel(heart), resting, 3)) << std::hex << shot.pixel(heart);
    EXPECT_EQ(w.window().cursor().shape(), Qt::PointingHandCursor);
    thumb->setProperty("favorite", true);
    shot = w.grab();
    check_heart(mint, true);
    EXPECT_TRUE(near(shot.pixel(heart), mint, 3)) << std::hex << shot.pixel(heart);
    EXPECT_TRUE(near(shot.pixel(disc), resting, 3)) << std::hex << shot.pixel(disc);

    QTest::mouseMove(&w.window(), disc);
    shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(disc), hovered, 3)) << std::hex << shot.pixel(disc);
    EXPECT_EQ(w.window().cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(host->property("hovered").toBool());
    QTest::mouseMove(&w.window(), beside);
    shot = w.grab();
    EXPECT_TRUE(host->property("hovered").toBool());
    EXPECT_TRUE(near(shot.pixel(disc), resting, 3)) << std::hex << shot.pixel(disc);
    // The heart shows under a pointer that is already over its disc.
    thumb->setProperty("show_favorite", false);
    w.grab();
    EXPECT_EQ(layers_of(thumb).size(), 1u);
    EXPECT_TRUE(thumb->property("favorite_box").toRectF().isNull());
    QTest::mouseMove(&w.window(), disc);
    w.grab();
    thumb->setProperty("show_favorite", true);
    shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(disc), hovered, 3)) << std::hex << shot.pixel(disc);
    EXPECT_TRUE(near(shot.pixel(heart), mint, 3)) << std::hex << shot.pixel(heart);

    // A click on the disc; beside it; a press on the disc released beside it; on the disc's place while hidden.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, heart);
    EXPECT_EQ(host->property("hearts").toInt(), 1);
    EXPECT_EQ(host->property("opened").toInt(), 0);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(host->property("opened").toInt(), 1);
    QTest::mousePress(&w.window(), Qt::LeftButton, {}, disc);
    QTest::mouseMove(&w.window(), beside);
    QTest::mouseRelease(&w.window(), Qt::LeftButton, {}, beside);
    EXPECT_EQ(host->property("hearts").toInt(), 1);
    EXPECT_EQ(host->property("opened").toInt(), 1);
    thumb->setProperty("show_favorite", false);
    w.grab();
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, disc);
    EXPECT_EQ(host->property("hearts").toInt(), 1);
    EXPECT_EQ(host->property("opened").toInt(), 2);
}

// The list reuses its delegates while it scrolls: every row on screen shows its own image, wherever its delegate
// came from.
TEST_F(PictureItems, AReusedRowShowsTheImageOfTheRowItTakes) {
    VideoItemModel model;
    QQuickItem* page = w.create(QStringLiteral("VideoListPage { width: 1000; height: 700; thumbnail_max_width: 280 }"));
    ASSERT_NE(page, nullptr);
    page->setProperty("videos", QVariant::fromValue(&model));
    const auto colour = [](int row) { return QColor(0x10 + 4 * row, 0x60, 0xF0 - 4 * row); };
    std::vector<VideoItem> rows = video_rows(40);
    for (int i = 0; i < 40; ++i) rows[i].thumbnail = filled(64, 36, colour(i));
    model.update_rows(rows);
    QQuickItem* view = first_below(page, QStringLiteral("list_view"));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->property("reuseItems").toBool());
    for (const qreal offset : {0.0, 2600.0, 5400.0, 1300.0, 0.0}) {
        view->setProperty("contentY", offset);
        const QImage shot = w.grab();
        int checked = 0;
        for (int i = 0; i < 40; ++i) {
            QQuickItem* row = cell_at(view, i);
            if (row == nullptr || !row->isVisible()) continue;
            const QRectF at = WindowUnderTest::scene_rect(*thumbnail_of(row));
            const QPoint inside = (at.topLeft() + QPointF(60, 40)).toPoint();
            if (!QRectF(page->mapRectToScene(page->boundingRect())).contains(inside)) continue;
            SCOPED_TRACE("row " + std::to_string(i) + " at offset " + std::to_string(offset));
            EXPECT_TRUE(near(shot.pixel(inside), colour(i), 8)) << std::hex << shot.pixel(inside);
            ++checked;
        }
        EXPECT_GE(checked, 3) << offset;
    }
}

// A row's texts keep to their boxes: the title wraps to the lines its box holds and the last one ends in an
// ellipsis, single lines are elided at the width, the description comes only from a height of 150 in the normal
// form; what the item reports drawing is what the frame shows.
TEST_F(PictureItems, RowTextsWrapAndElideWithinTheirBoxes) {
    const QString long_text = QStringLiteral("Une très longue phrase qui ne tient jamais sur une ligne ni sur deux "
                                             "lignes de cette largeur, quoi qu’il arrive");
    const QImage before = w.grab();
    auto* texts = qobject_cast<VideoRowTexts*>(w.create(
        QStringLiteral("VideoRowTexts { width: 300; height: 160; views: '1 234 vues' }"), 100, 300));
    ASSERT_NE(texts, nullptr);
    texts->set_title(long_text);
    texts->set_channel(long_text);
    texts->set_details(long_text);
    struct Box {
        qreal top, bottom;
    };
    const auto check = [&](const std::vector<Box>& boxes, std::size_t lines_per_wrap) {
        const std::vector<VideoRowTexts::Line> lines = texts->lines();
        std::size_t at = 0;
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            const bool wrapped = b == 0 || b == 3;
            const std::size_t count = wrapped ? lines_per_wrap : 1;
            for (std::size_t k = 0; k < count; ++k, ++at) {
                SCOPED_TRACE("box " + std::to_string(b) + " line " + std::to_string(k));
                ASSERT_LT(at, lines.size());
                const VideoRowTexts::Line& line = lines[at];
                EXPECT_GT(line.baseline.y(), boxes[b].top);
                EXPECT_LT(line.baseline.y(), boxes[b].bottom);
                const bool last = k + 1 == count;
                EXPECT_EQ(line.text.endsWith(QChar(0x2026)), last && b != 1) << line.text.toStdString();
            }
        }
        EXPECT_EQ(at, lines.size());
    };
    w.grab();
    EXPECT_TRUE(texts->details_shown());
    // Title, views, channel (right of the avatar's room), description.
    check({{0, 50}, {52, 70}, {80, 104}, {116, 152}}, 2);
    EXPECT_EQ(texts->lines()[3].baseline.x(), 32);
    // Whether `shot` differs from the frame before the item in `box`.
    const auto changed = [&](const QImage& shot, const QRect& box) {
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shot.pixel(x, y) != before.pixel(x, y)) return true;
        return false;
    };
    const QImage shot = w.grab();
    EXPECT_TRUE(changed(shot, QRect(100, 300, 300, 50)));
    EXPECT_TRUE(changed(shot, QRect(100, 416, 300, 36)));
    EXPECT_FALSE(changed(shot, QRect(401, 300, 60, 160)));  // nothing drawn past the width

    texts->setHeight(149);
    w.grab();
    EXPECT_FALSE(texts->details_shown());
    check({{0, 50}, {52, 70}, {80, 104}}, 2);

    texts->set_compact(true);
    w.grab();
    // Each line lies inside a picture shown, the views line, the lowest, too.
    for (const VideoRowTexts::Line& line : texts->lines()) {
        const QPointF ink = line.baseline + QPointF(1, -1);
        EXPECT_TRUE(std::any_of(texts->layers().begin(), texts->layers().end(),
                                [&](const PictureLayer& layer) { return layer.rect.contains(ink); }))
            << line.text.toStdString();
    }
    // Title, views at 60, channel at 42 from the left edge.
    const std::vector<VideoRowTexts::Line> lines = texts->lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_LT(lines[1].baseline.y(), 40);
    EXPECT_GT(lines[3].baseline.y(), 42);
    EXPECT_LT(lines[3].baseline.y(), 60);
    EXPECT_EQ(lines[3].baseline.x(), 0);
    EXPECT_GT(lines[2].baseline.y(), 60);
}

// The row's and the card's texts draw the channel's disc in the box they report, with the picture an avatar of its
// size shows (the logo covering it once there is one); the compact row has none, and its disc's place takes no
// click.
TEST_F(PictureItems, TextsDrawTheChannelDiscTheyReport) {
    const QColor blue(0x3F, 0x6D, 0xB3);
    const QColor orange(0xFF, 0x80, 0x00);
    auto* row = qobject_cast<TextPicture*>(w.create(
        QStringLiteral("VideoRowTexts { width: 300; height: 160; initial: 'É'; disc_color: '#3F6DB3' }"), 100, 300));
    auto* card = qobject_cast<TextPicture*>(w.create(
        QStringLiteral("VideoCardTexts { width: 232; height: 84; title: 'Titre'; initial: 'C'; disc_color: '#3F6DB3' }"),
        500, 300));
    QQuickItem* avatar = w.create(QStringLiteral("Avatar { width: 24; height: 24; initial: 'É'; color: '#3F6DB3' }"),
                                  900, 300);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(card, nullptr);
    QImage shot = w.grab();
    EXPECT_EQ(row->disc_box(), QRectF(0, 80, 24, 24));
    EXPECT_EQ(card->disc_box(), QRectF(0, 0, 36, 36));
    EXPECT_EQ(card->blocks().front().box.x(), 48);  // the texts stand right of the disc
    ASSERT_FALSE(row->layers().empty());
    EXPECT_EQ(row->layers().back().rect, row->disc_box());
    EXPECT_EQ(row->layers().back().picture.cacheKey(), layers_of(avatar).front().picture.cacheKey());
    EXPECT_TRUE(near(shot.pixel(100 + 12, 300 + 80 + 3), blue));
    EXPECT_TRUE(near(shot.pixel(500 + 18, 300 + 3), blue));
    EXPECT_TRUE(near(shot.pixel(500 + 1, 300 + 1), QColor(0x0E, 0x10, 0x14)));  // outside the disc

    row->set_logo(filled(10, 20, orange));
    row->set_has_logo(true);
    shot = w.grab();
    EXPECT_TRUE(near(shot.pixel(100 + 12, 300 + 80 + 12), orange));
    EXPECT_TRUE(row->on_disc(QPointF(12, 92)));

    row->setProperty("compact", true);
    w.grab();
    EXPECT_TRUE(row->disc_box().isNull());
    EXPECT_FALSE(row->on_disc(QPointF(12, 92)));
    for (const PictureLayer& layer : row->layers()) EXPECT_FALSE(layer.rect.contains(QPointF(12, 92)));
}

}  // namespace
}  // namespace brisquelle::testing
