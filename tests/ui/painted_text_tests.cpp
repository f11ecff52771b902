// The texts that the list rows and cards paint, beside the window's QML texts, in the real window and in the font
// the program really uses, on a screen whose font settings ask for subpixel antialiasing (as many desktops'
// do): a word wider than its box breaks inside it, a right-to-left text keeps to the right edge as the watch title
// does, both kinds of text are antialiased alike, and emoji are drawn in colour by both. The lists are scrolled
// through the X server's wheel, as a person scrolls them.

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QQuickItem>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fixtures/gui/x_input.h"
#include "items/text_picture.h"
#include "pages_support.h"
#include "watch/watch_support.h"

namespace brisquelle::testing {
namespace {

// Light ink on the window's dark grounds.
bool inked(QRgb pixel) { return qGray(pixel) > 110; }
// A pixel far from grey: a colour glyph's, or a subpixel-antialiased edge's.
int chroma(QRgb pixel) {
    return std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
}
int count_pixels(const QImage& frame, const QRectF& area, const std::function<bool(QRgb)>& test) {
    const QRect box = area.toAlignedRect().intersected(frame.rect());
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) count += int(test(frame.pixel(x, y)));
    return count;
}
// The first and last columns of `area` holding ink; {-1, -1} without any.
std::pair<int, int> ink_columns(const QImage& frame, const QRectF& area) {
    const QRect box = area.toAlignedRect().intersected(frame.rect());
    int first = -1, last = -1;
    for (int x = box.left(); x <= box.right(); ++x)
        for (int y = box.top(); y <= box.bottom(); ++y)
            if (inked(frame.pixel(x, y))) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TextPicture* texts_of(QQuickItem* tile) {
    auto* texts = qobject_cast<TextPicture*>(first_below(tile, QStringLiteral("row_texts")));
    return texts != nullptr ? texts : qobject_cast<TextPicture*>(first_below(tile, QStringLiteral("card_texts")));
}
// Where the tile draws its text `part` (0: the title), in window pixels.
QRectF text_box(QQuickItem* tile, std::size_t part) {
    TextPicture* texts = texts_of(tile);
    return texts->mapRectToScene(texts->blocks().at(part).box);
}

// The places where rows or cards are painted: each shows `rows` and gives the view that scrolls them, in which
// `tile` finds the tile of a row (null while the view makes none).
struct Place {
    const char* name;
    const char* tile_name;
    std::function<QQuickItem*(WindowUnderTest&, const std::vector<VideoItem>&)> show;
    std::function<QQuickItem*(QQuickItem*, int)> tile;
};
QQuickItem* on_page(WindowUnderTest& w, const char* page, const char* view, const std::vector<VideoItem>& rows) {
    w.mw().video_list()->update_rows(rows);
    w.mw().set_current_page(QString::fromUtf8(page));
    w.grab();
    return first_below(w.find(page[0] == 'H' ? "list_page" : "grid_page"), QString::fromUtf8(view));
}
QQuickItem* view_tile(QQuickItem* view, int index, const char* name) {
    QQuickItem* cell = cell_at(view, index);
    return cell == nullptr || cell->objectName() == QString::fromUtf8(name) ? cell
                                                                            : first_below(cell, QString::fromUtf8(name));
}
const Place places[] = {
    {"history row", "list_row",
     [](WindowUnderTest& w, const std::vector<VideoItem>& rows) {
         return on_page(w, "Historique", "list_view", rows);
     },
     [](QQuickItem* view, int index) { return view_tile(view, index, "list_row"); }},
    {"grid card", "grid_tile",
     [](WindowUnderTest& w, const std::vector<VideoItem>& rows) {
         return on_page(w, "Vidéos des abonnements", "grid_view", rows);
     },
     [](QQuickItem* view, int index) { return view_tile(view, index, "grid_tile"); }},
    {"up-next row", "up_next_row",
     [](WindowUnderTest& w, const std::vector<VideoItem>& rows) {
         w.mw().watch_suggestions()->update_rows(rows);
         show_watch_page(w);
         return first_below(w.find("watch_page"), QStringLiteral("watch_view"));
     },
     [](QQuickItem* view, int index) { return below(view, QStringLiteral("up_next_row")).value(index); }},
};

class PaintedTexts : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        ASSERT_TRUE(input.ok()) << input.error();
        window_rect = input.screen_rect(static_cast<unsigned long>(w.window().winId())).value_or(XInput::Rect{});
    }

    // Turns the X server's wheel over the view of `place` until the tile of row `index` shows whole; null when it
    // does not.
    QQuickItem* scroll_to_tile(const Place& place, QQuickItem* view, int index) {
        const QRectF viewport = WindowUnderTest::scene_rect(*view);
        // Near the view's right edge: over the watch page, away from the player, whose wheel is its own.
        input.move_pointer(window_rect.x + int(viewport.right()) - 40, window_rect.y + int(viewport.top()) + 20);
        for (int notch = 0; notch < 40; ++notch) {
            w.grab();
            QQuickItem* tile = place.tile(view, index);
            if (tile != nullptr && viewport.contains(WindowUnderTest::scene_rect(*tile))) return tile;
            input.wheel(-1);
        }
        return nullptr;
    }
    QQuickItem* shown_tile(const Place& place, const std::vector<VideoItem>& rows, int index) {
        QQuickItem* view = place.show(w, rows);
        return view != nullptr ? scroll_to_tile(place, view, index) : nullptr;
    }

    XInput input{std::getenv("DISPLAY")};
    XInput::Rect window_rect;
};

// A word wider than the box (a 100-character word, a chain of hashtags, 400 characters) breaks inside the box and
// the last line that the box holds ends in "…": right of the box, where the more button and the scroll bar stand,
// the window shows what it shows beside a short title; a one-line description without spaces keeps to its box too.
TEST_F(PaintedTexts, AWordWiderThanItsBoxBreaksInsideIt) {
    const QString hashtags = QStringLiteral("#musique#concert#live#paris#festival#été#guitare#batterie#rock#pop"
                                            "#électro#nuit#scène#public#tournée#album#single#clip#fans#2024")
                                 .repeated(2);
    const QString address = QStringLiteral("https://exemple.fr/") + QString(300, QLatin1Char('a'));
    const struct {
        const char* name;
        QString title, details;
    } cases[] = {
        {"100-character word", QString(100, QLatin1Char('W')), QStringLiteral("Une description.")},
        {"hashtags", hashtags, address},
        {"400-character word", QString(400, QLatin1Char('W')), address},
    };
    constexpr int index = 5;
    for (const Place& place : places) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(place.name) + ", " + c.name);
            std::vector<VideoItem> rows = video_rows(12);
            QQuickItem* tile = shown_tile(place, rows, index);
            ASSERT_NE(tile, nullptr);
            TextPicture* texts = texts_of(tile);
            const QRectF texts_rect = WindowUnderTest::scene_rect(*texts);
            const QImage short_frame = w.grab();
            rows[index].title = c.title;
            rows[index].details = c.details;
            place.show(w, rows);
            const QImage long_frame = w.grab();
            ASSERT_EQ(texts->title(), c.title);

            // Every line within its box, and the title's last line elided.
            const std::vector<TextBlock> blocks = texts->blocks();
            std::size_t block = 0;
            qreal bottom = blocks.front().box.bottom();
            for (const TextPicture::Line& line : texts->lines()) {
                while (block + 1 < blocks.size() && line.baseline.y() > blocks[block].box.bottom()) ++block;
                const QRectF box = blocks[block].box;
                const QString ink = QStringView(line.text).trimmed().toString();
                EXPECT_GE(line.baseline.x(), box.left()) << line.text.toStdString();
                EXPECT_LE(line.baseline.x() + QFontMetricsF(blocks[block].font).horizontalAdvance(ink),
                          box.right() + 0.01)
                    << line.text.toStdString();
                bottom = std::max(bottom, box.bottom());
            }
            const std::vector<TextPicture::Line> lines = texts->lines();
            const auto title_lines = std::count_if(lines.begin(), lines.end(), [&](const TextPicture::Line& line) {
                return line.baseline.y() < blocks.front().box.bottom();
            });
            EXPECT_GE(title_lines, 2);
            EXPECT_TRUE(lines[std::size_t(title_lines - 1)].text.endsWith(QChar(0x2026)));

            // Right of the title's box, down the texts: the pixels of the short title's frame.
            const QRectF title = text_box(tile, 0);
            const QRectF right_of(QPointF(title.right() + 3, texts_rect.top()),
                                  QPointF(w.window().width() - 1, texts_rect.top() + bottom));
            int changed = 0;
            const QRect area = right_of.toAlignedRect().intersected(long_frame.rect());
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    changed += int(long_frame.pixel(x, y) != short_frame.pixel(x, y));
            EXPECT_EQ(changed, 0) << "in " << area.x() << "," << area.y() << " " << area.width() << "×"
                                  << area.height();
            // The title is drawn in its colour, not in grey stripes.
            EXPECT_GT(count_pixels(long_frame, title, [](QRgb p) { return qGray(p) > 200; }), 50);
            keep_screenshot(long_frame, QStringLiteral("painted_long_word_%1_%2_%3")
                                            .arg(QString::fromStdString(renderer_name()), QString::fromUtf8(place.tile_name),
                                                 QString::number(&c - cases)));
        }
    }
}

// The watch page with `title` as the video's and as the title of its first up-next row; that row, or null.
QQuickItem* watch_beside_row(WindowUnderTest& w, const QString& title) {
    std::vector<VideoItem> rows = video_rows(3);
    rows[0].title = title;
    w.mw().watch_suggestions()->update_rows(rows);
    show_watch_page(w);
    w.mw().set_current_video_title(title);
    w.grab();
    const auto shown = below(w.find("watch_page"), QStringLiteral("up_next_row"));
    return shown.isEmpty() ? nullptr : shown.first();
}

// A text's own direction sets its side, in a painted row as in the QML watch title beside it: a text whose first
// strong character is right-to-left (Arabic, Hebrew, a right-to-left mark) keeps to the right edge, each of its
// lines; an embedding or override control is no strong character, and an isolated run does not count.
TEST_F(PaintedTexts, RightToLeftTitlesKeepToTheRightEdgeAsTheWatchTitleDoes) {
    const struct {
        const char* name;
        QString title;
        bool rtl;
    } cases[] = {
        {"Arabic", QStringLiteral("عنوان الفيديو"), true},
        {"Hebrew", QStringLiteral("כותרת הסרטון"), true},
        {"a year, then Arabic", QStringLiteral("2024 عنوان"), true},
        {"Arabic over lines", QStringLiteral("عنوان طويل جدا للفيديو عن الطبخ في البيت مع العائلة والأصدقاء كل يوم"),
         true},
        {"French", QStringLiteral("Titre de la vidéo"), false},
        {"right-to-left mark", QStringLiteral("\u200FTitre de la vidéo"), true},
        {"right-to-left embedding", QStringLiteral("\u202BTitre de la vidéo"), false},
        {"right-to-left override", QStringLiteral("\u202Eexe.oédiv"), false},
        {"isolated Arabic first", QStringLiteral("\u2067عنوان\u2069 de la vidéo"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QQuickItem* row = watch_beside_row(w, c.title);
        ASSERT_NE(row, nullptr);
        QQuickItem* watch_title = part(w, "watch_title");
        ASSERT_NE(watch_title, nullptr);
        EXPECT_EQ(watch_title->property("effectiveHorizontalAlignment").toInt(),
                  int(c.rtl ? Qt::AlignRight : Qt::AlignLeft));
        TextPicture* texts = texts_of(row);
        const TextBlock title = texts->blocks().front();
        const QFontMetricsF metrics(title.font);
        int row_lines = 0;
        for (const TextPicture::Line& line : texts->lines()) {
            if (line.baseline.y() > title.box.bottom()) break;
            ++row_lines;
            if (c.rtl)
                EXPECT_NEAR(line.baseline.x() + metrics.horizontalAdvance(line.text), title.box.right(), 0.01);
            else
                EXPECT_EQ(line.baseline.x(), title.box.left());
        }
        // The ink of either title against the edge of its side and, on one line, away from the other.
        const QImage frame = w.grab();
        const struct {
            QRectF box;
            bool one_line;
        } shown[] = {{text_box(row, 0), row_lines == 1},
                     {WindowUnderTest::scene_rect(*watch_title), watch_title->property("lineCount").toInt() == 1}};
        for (const auto& [box, one_line] : shown) {
            const auto [first, last] = ink_columns(frame, box);
            ASSERT_GE(first, 0) << "no ink in " << box.x() << "," << box.y();
            if (c.rtl) {
                EXPECT_GE(last, box.right() - 4);
                if (one_line) {
                    EXPECT_GE(first, box.left() + 4);
                }
            } else {
                EXPECT_LE(first, box.left() + 4);
                if (one_line) {
                    EXPECT_LE(last, box.right() - 4);
                }
            }
        }
        if (&c == cases) keep_screenshot(frame, QStringLiteral("painted_arabic_title_") +
                                                    QString::fromStdString(renderer_name()));
    }
}

// The QML texts and the painted ones are antialiased alike, in grey, on either renderer and although the screen
// asks for subpixel antialiasing: no pixel of the watch title, of the history page's title or of a row's title
// strays from grey more than the text colour's own tint does.
TEST_F(PaintedTexts, QmlAndPaintedTextsAreAntialiasedAlike) {
    const QString title = QStringLiteral("Une recette de cuisine facile à faire chez soi");
    QQuickItem* row = watch_beside_row(w, title);
    ASSERT_NE(row, nullptr);
    QImage frame = w.grab();
    const auto fringed = [&](const QRectF& box) {
        return count_pixels(frame, box, [](QRgb p) { return chroma(p) > 24; });
    };
    const auto ink = [&](const QRectF& box) { return count_pixels(frame, box, inked); };
    const QRectF watch_title = WindowUnderTest::scene_rect(*part(w, "watch_title"));
    const QRectF row_title = text_box(row, 0);
    EXPECT_GT(ink(watch_title), 100);
    EXPECT_GT(ink(row_title), 100);
    EXPECT_EQ(fringed(watch_title), 0);
    EXPECT_EQ(fringed(row_title), 0);
    keep_screenshot(frame, QStringLiteral("painted_and_qml_antialiasing_") + QString::fromStdString(renderer_name()));

    w.mw().set_player_visible(false);
    w.mw().set_current_video_title(QString());
    QQuickItem* list = on_page(w, "Historique", "list_view", video_rows(3));
    ASSERT_NE(list, nullptr);
    frame = w.grab();
    QQuickItem* history_row = cell_at(list, 0);
    ASSERT_NE(history_row, nullptr);
    const QRectF history_title = WindowUnderTest::scene_rect(*w.find("library_page_title"));
    EXPECT_GT(ink(history_title), 100);
    EXPECT_EQ(fringed(history_title), 0);
    EXPECT_GT(ink(text_box(history_row, 0)), 50);
    EXPECT_EQ(fringed(text_box(history_row, 0)), 0);
}

// Emoji are drawn in colour by the painted rows and cards and by the QML watch title, each emoji, those that the
// system's sans faces also draw in outline (😀, ❤, ☺) included; the painted and the QML texts take the glyphs of a
// title from the same faces.
TEST_F(PaintedTexts, EmojiAreDrawnInColourByRowsCardsAndTheWatchTitle) {
    const QString emoji[] = {QStringLiteral("😀"), QStringLiteral("❤️"), QStringLiteral("☺"),
                             QStringLiteral("🔥"), QStringLiteral("👍🏽"), QStringLiteral("🇫🇷")};
    const auto coloured = [](const QImage& frame, const QRectF& box) {
        return count_pixels(frame, box, [](QRgb p) { return chroma(p) > 80; });
    };
    // The faces that draw `text` in `font`, in the order of its runs.
    const auto faces = [](const QString& text, const QFont& font) {
        QTextLayout layout(text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList names;
        for (const QGlyphRun& run : layout.glyphRuns()) names << run.rawFont().familyName();
        names.sort();
        return names;
    };
    for (const QString& e : emoji) {
        SCOPED_TRACE(e.toStdString());
        const QString title = QStringLiteral("Recette %1 maison 中文").arg(e);
        QQuickItem* row = watch_beside_row(w, title);
        ASSERT_NE(row, nullptr);
        QQuickItem* watch_title = part(w, "watch_title");
        const QImage frame = w.grab();
        EXPECT_GT(coloured(frame, WindowUnderTest::scene_rect(*watch_title)), 10);
        EXPECT_GT(coloured(frame, text_box(row, 0)), 10);
        const QStringList drawn = faces(title, texts_of(row)->blocks().front().font);
        EXPECT_TRUE(drawn.contains(QStringLiteral("Noto Color Emoji"))) << drawn.join(", ").toStdString();
        EXPECT_EQ(faces(title, watch_title->property("font").value<QFont>()), drawn);
        if (e == emoji[0]) keep_screenshot(frame, QStringLiteral("painted_emoji_watch_") +
                                                      QString::fromStdString(renderer_name()));
    }
    // All of them at the history row's and the card's sizes.
    std::vector<VideoItem> rows = video_rows(3);
    rows[1].title = QStringLiteral("Recette ") + QStringList(std::begin(emoji), std::end(emoji)).join(' ');
    w.mw().set_player_visible(false);
    w.mw().set_current_video_title(QString());
    for (const Place& place : {places[0], places[1]}) {
        SCOPED_TRACE(place.name);
        QQuickItem* tile = shown_tile(place, rows, 1);
        ASSERT_NE(tile, nullptr);
        const QImage frame = w.grab();
        const QRectF title = text_box(tile, 0);
        // Each emoji's ink, in colour, between the title's first ink and its end.
        EXPECT_GT(coloured(frame, title), 6 * 10);
        keep_screenshot(frame, QStringLiteral("painted_emoji_%1_%2")
                                   .arg(QString::fromUtf8(place.tile_name), QString::fromStdString(renderer_name())));
    }
}

}  // namespace
}  // namespace brisquelle::testing
