// The captions of the window's fixed-width buttons, badges and labels fit at their sizes, in the real window and
// in the font the program really uses (no font pinned: "Segoe UI" resolves as on a user's machine). Each page is
// shown in the states that change a caption, and every caption is looked up where it is drawn.

#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/models/list_models.h"
#include "fixtures/fixtures.h"
#include "pages_support.h"
#include "real_font_support.h"
#include "watch/watch_support.h"

namespace brisquelle::testing {
namespace {

// The Text items drawn now whose text is `caption`.
QList<QQuickItem*> drawn_texts(WindowUnderTest& w, const QString& caption) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() == 0) return;
        if (item->inherits("QQuickText") && item->property("text").toString() == caption) found.append(item);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(w.window().contentItem());
    return found;
}

// The badges that a thumbnail paints itself: their caption, the property holding the box it is painted in
// (null while the badge is not drawn) and its semi-bold pixel size.
struct PaintedBadge {
    const char* caption;
    const char* box;
    int pixels;
};
constexpr PaintedBadge painted_badges[] = {{"EN DIRECT", "live_box", 11}, {"Nouveau", "new_box", 11}};

// The boxes of the badges painted now with `badge`'s caption.
QList<QRectF> drawn_badges(WindowUnderTest& w, const PaintedBadge& badge) {
    QList<QRectF> found;
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible() || item->opacity() == 0) return;
        const QRectF box = item->property(badge.box).toRectF();
        if (!box.isNull()) found.append(box);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(w.window().contentItem());
    return found;
}

// Every caption is drawn, whole: not elided, and a caption that cannot elide (a badge's) within its box.
void expect_whole(WindowUnderTest& w, std::initializer_list<const char*> captions) {
    w.grab();
    for (const char* caption : captions) {
        const auto badge = std::find_if(std::begin(painted_badges), std::end(painted_badges),
                                        [&](const PaintedBadge& b) { return std::strcmp(b.caption, caption) == 0; });
        if (badge != std::end(painted_badges)) {
            const auto boxes = drawn_badges(w, *badge);
            EXPECT_FALSE(boxes.isEmpty()) << caption << " is not drawn";
            QFont font = w.window_font();
            font.setPixelSize(badge->pixels);
            font.setWeight(QFont::DemiBold);
            const qreal advance = QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(caption));
            for (const QRectF& box : boxes) {
                EXPECT_LE(advance, box.width()) << caption;
                std::printf("[ caption ] %-36s %6.1f px in %5.1f px\n", caption, advance, box.width());
            }
            continue;
        }
        const auto texts = drawn_texts(w, QString::fromUtf8(caption));
        EXPECT_FALSE(texts.isEmpty()) << caption << " is not drawn";
        for (QQuickItem* text : texts) {
            const bool elides = text->property("elide").toInt() != Qt::ElideNone;
            const qreal room = elides || text->parentItem() == nullptr ? text->width() : text->parentItem()->width();
            EXPECT_FALSE(text->property("truncated").toBool()) << caption << " is cut";
            EXPECT_LE(text->implicitWidth(), room) << caption;
            std::printf("[ caption ] %-36s %6.1f px in %5.1f px\n", caption, text->implicitWidth(), room);
        }
    }
}

// How wide the ink of `caption` is drawn in `shot`: from the first to the last column of its button (the Text's
// parent) that holds a pixel of the caption's colour. A cut caption draws less than its whole width.
qreal drawn_width(WindowUnderTest& w, const QImage& shot, const char* caption, QColor ink) {
    const auto texts = drawn_texts(w, QString::fromUtf8(caption));
    if (texts.isEmpty()) return 0;
    const QRectF box = WindowUnderTest::scene_rect(*texts.first()->parentItem()).intersected(QRectF(shot.rect()));
    int first = -1, last = -1;
    for (int x = int(box.left()) + 1; x < int(box.right()) - 1; ++x) {
        for (int y = int(box.top()) + 2; y < int(box.bottom()) - 2; ++y) {
            if (near(shot.pixel(x, y), ink, 48)) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

class CaptionFit : public MainWindowTest {
protected:
    // The window now, with each caption drawn whole in its colour.
    void expect_drawn_whole(const std::string& page, std::initializer_list<std::pair<const char*, QColor>> captions) {
        const QImage shot = w.grab();
        EXPECT_TRUE(keep_screenshot(shot, QString::fromStdString("real_font_" + renderer_name() + "_" + page)));
        for (const auto& [caption, ink] : captions) {
            const auto texts = drawn_texts(w, QString::fromUtf8(caption));
            ASSERT_FALSE(texts.isEmpty()) << caption;
            // The ink starts and ends a glyph's side bearing inside the advance.
            EXPECT_GE(drawn_width(w, shot, caption, ink), texts.first()->implicitWidth() - 4) << caption;
        }
    }
};

TEST_F(CaptionFit, TheInterfaceFaceResolvesToThePackagedFont) {
    EXPECT_EQ(QFontInfo(w.window_font()).family().toStdString(), "Carlito");
    QFont caption = w.window_font();
    caption.setPixelSize(13);
    caption.setWeight(QFont::DemiBold);
    EXPECT_EQ(QFontInfo(caption).family().toStdString(), "Carlito");
}

TEST_F(CaptionFit, WatchPage) {
    show_watch_page(w);
    expect_whole(w, {"S’abonner", "Favoris", "Copier le lien", "Lecture auto"});
    w.mw().set_current_channel_subscribed(true);
    w.mw().set_current_video_favorite(true);
    expect_whole(w, {"Abonné", "Favori"});
}

TEST_F(CaptionFit, SubscriptionsPage) {
    ASSERT_NE(show_subscriptions(w, false), nullptr);
    expect_whole(w, {"Actualiser", "Gérer"});
    ASSERT_NE(show_subscriptions(w, true), nullptr);
    expect_whole(w, {"Terminé", "S’abonner", "Voir les vidéos", "Se désabonner"});
    w.mw().set_home_refresh_busy(true);
    w.mw().set_follow_busy(true);
    expect_whole(w, {"Actualisation…", "Ajout en cours…"});
}

TEST_F(CaptionFit, HomePage) {
    std::vector<ResumeItem> news(2);
    for (int i = 0; i < 2; ++i) {
        news[i].video = video_row(i);
        news[i].date_label = QStringLiteral("12/11/2026");
        news[i].is_new = true;
    }
    w.mw().home_news_list()->update_rows(news);
    w.mw().set_news_count(2);
    w.mw().set_has_subscriptions(true);
    std::vector<VideoItem> discover = video_rows(12);
    discover[0].live = true;
    w.mw().home_discover_list()->update_rows(discover);
    w.mw().set_current_page(Page::Home);
    expect_whole(w, {"Actualiser", "Tout marquer comme vu", "Mes chaînes", "Nouveau", "EN DIRECT", "Afficher plus"});
    // Beside a long message, in the narrowest window, the news buttons keep their captions.
    w.mw().set_home_status_text(QStringLiteral("Chaîne UC0123456789abcdefghijkl : Le flux de cette chaîne est "
                                               "indisponible (HTTP 500). Le cache reste disponible."));
    w.resize(640, 780);
    expect_whole(w, {"Actualiser", "Tout marquer comme vu", "Mes chaînes"});
    w.mw().set_home_refresh_busy(true);
    w.mw().set_home_suggestions_busy(true);
    expect_whole(w, {"Actualisation…", "Chargement…"});
}

TEST_F(CaptionFit, LoadMoreRowsAndTheMessageDialog) {
    w.mw().set_current_page(Page::Search);
    w.mw().set_search_has_more(true);
    expect_whole(w, {"Afficher plus de résultats"});
    w.mw().set_search_busy(true);
    expect_whole(w, {"Chargement…"});
    w.mw().set_current_page(Page::ChannelVideos);
    w.mw().set_channel_videos_has_more(true);
    expect_whole(w, {"Charger 12 vidéos supplémentaires"});
    w.mw().set_channel_videos_loading(true);
    expect_whole(w, {"Chargement des vidéos…"});
    w.mw().set_error_message(QStringLiteral("Lecture impossible (MPV) : flux indisponible"));
    expect_whole(w, {"Fermer"});
}

// Screenshots of the watch page, the subscriptions page and "Réglages" in the font the program really uses.
TEST_F(CaptionFit, ScreenshotsShowTheCaptionsWhole) {
    const QColor light(0xF3, 0xF5, 0xF7);
    ASSERT_NE(show_subscriptions(w, true), nullptr);
    expect_drawn_whole("subscriptions", {{"Voir les vidéos", light}, {"Se désabonner", light}});

    w.mw().set_engine_busy(false);
    show_settings(w);
    expect_drawn_whole("settings", {{"Rechercher une mise à jour", light}, {"Effacer l’historique", light}});

    w.mw().set_settings_open(false);
    w.resize(1320, 780);
    show_watch_page(w);
    expect_drawn_whole("watch", {{"Copier le lien", light}, {"Favoris", light}});
}

TEST_F(CaptionFit, NavigationRail) {
    w.mw().set_navigation_expanded(false);
    expect_whole(w, {"Accueil", "Abonnements", "Historique", "Favoris"});
}

}  // namespace
}  // namespace brisquelle::testing
