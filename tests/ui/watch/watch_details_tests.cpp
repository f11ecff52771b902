// The watch page's details and up-next parts in the real window: the channel row's buttons and their captions,
// the information card's parts, outside text kept plain, real clicks reaching the window's callbacks, the
// autoplay switch sharing the window's value, and the up-next spinner, empty text and rows.

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "items/video_row_texts.h"
#include "watch_support.h"

namespace brisquelle::testing {
namespace {

// A test sets values on the window's object through w.mw(), in most places calls w.grab(), then
// looks items up by name and reads their properties or clicks them. googletest builds a new
// fixture for each test, so each gets its own window and no value carries over to the next test.
// Inside one test the values stay, and several checks start from what the last case of a table
// left.
class WatchDetails : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test looks for items in
    // a window that did not come up.
    void SetUp() override { ASSERT_TRUE(w.ok()) << w.error(); }
    // A null offset, the default, means the item's centre; any other is counted from its top left
    // corner, so (0, 0) can't be used to click the corner itself. The assertion leaves only this
    // helper when the item is missing: the test is marked failed but goes on after the call. The
    // closing grab comes before the caller's next read, so that read follows the click's effects.
    void click(QQuickItem* item, QPointF offset = {}) {
        ASSERT_NE(item, nullptr);
        const QPointF at = offset.isNull() ? rect_of(item).center() : rect_of(item).topLeft() + offset;
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, at.toPoint());
        w.grab();
    }
    // The named part has to be on the page: part() gives null for an absent one, and the result is
    // used here without a test.
    QString text(const char* name) { return part(w, name)->property("text").toString(); }
    WindowUnderTest w;
};

// An item without an accessibility interface gives an empty name, so a comparison with the
// expected caption fails instead of crashing the run.
QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(item);
    return face != nullptr ? face->text(QAccessible::Name) : QString();
}

// Two things are checked on the same row: what the states do to captions, icon and colours, then
// what the window's width does to the button and name sizes.
TEST_F(WatchDetails, ChannelRowButtonsFollowTheWindow) {
    show_watch_page(w);
    struct Case {
        bool busy, followed, favourite;
        const char* subscribe;
        bool primary;
        const char* favourite_text;
        const char* favourite_name;
    };
    // A running request replaces the subscribe caption by "…" and disables the button, but the
    // primary look still follows the subscription alone: busy and not followed stays primary, busy
    // and followed does not. The favourite button ignores the busy state.
    for (const Case& c : {Case{false, false, false, "S’abonner", true, "Favoris", "Ajouter aux favoris"},
                          Case{false, true, true, "Abonné", false, "Favori", "Retirer des favoris"},
                          Case{true, false, false, "…", true, "Favoris", "Ajouter aux favoris"},
                          Case{true, true, true, "…", false, "Favori", "Retirer des favoris"}}) {
        SCOPED_TRACE(::testing::Message() << c.busy << c.followed << c.favourite);
        w.mw().set_follow_busy(c.busy);
        w.mw().set_current_channel_subscribed(c.followed);
        w.mw().set_current_video_favorite(c.favourite);
        w.grab();
        QQuickItem* subscribe = part(w, "watch_subscribe");
        EXPECT_EQ(subscribe->property("text").toString(), QString::fromUtf8(c.subscribe));
        EXPECT_EQ(subscribe->isEnabled(), !c.busy);
        EXPECT_EQ(subscribe->property("primary").toBool(), c.primary);
        QQuickItem* favourite = part(w, "watch_favourite");
        EXPECT_EQ(favourite->property("text").toString(), QString::fromUtf8(c.favourite_text));
        EXPECT_EQ(accessible_name(favourite), QString::fromUtf8(c.favourite_name));
        // The icon property holds SVG text, so the heart of the check is its fill: white for a
        // favourite, none otherwise.
        EXPECT_TRUE(favourite->property("icon").toString().contains(c.favourite ? "fill=\"#fff\"" : "fill=\"none\""));
    }
    EXPECT_EQ(accessible_name(part(w, "watch_copy_link")), QStringLiteral("Copier le lien de la vidéo"));

    // The captions go below a 620-px column (the window width less both 12-px margins below 720); the name
    // block takes what the fixed parts leave.
    struct Width {
        // The height is part of the case because it matters too: 640 x 520 gives a column of
        // 611.5556 px, less than the 616 px left by the two margins alone.
        int window_width, window_height;
        double column;
        bool captions;
        double name_width;
    };
    // The name's width is the column less the fixed parts, which take 458 px with captions and 286
    // px without. The difference of 172 px is what the two buttons lose, 116 - 40 plus 136 - 40.
    // So one pixel less of window, 643 for 644, widens the name from 620 - 458 = 162 to 619 - 286
    // = 333.
    for (const Width& c : {Width{644, 780, 620, true, 162}, Width{643, 780, 619, false, 333},
                           Width{640, 520, 611.5556, false, 325.5556}, Width{1320, 780, 852, true, 394}}) {
        SCOPED_TRACE(c.window_width);
        w.resize(c.window_width, c.window_height);
        EXPECT_NEAR(part(w, "watch_channel_row")->width(), c.column, 0.01);
        EXPECT_EQ(part(w, "watch_favourite")->width(), c.captions ? 116 : 40);
        EXPECT_EQ(part(w, "watch_copy_link")->width(), c.captions ? 136 : 40);
        EXPECT_EQ(text("watch_favourite").isEmpty(), !c.captions);
        EXPECT_EQ(text("watch_copy_link"), c.captions ? QStringLiteral("Copier le lien") : QString());
        // The accessible name must not depend on the caption, since at the narrow widths the
        // button shows only its icon.
        EXPECT_EQ(accessible_name(part(w, "watch_copy_link")), QStringLiteral("Copier le lien de la vidéo"));
        EXPECT_NEAR(part(w, "watch_channel_name")->width(), c.name_width, 0.01);
        // The last button ends at the column's right edge.
        const QRectF copy = rect_of(part(w, "watch_copy_link"));
        EXPECT_NEAR(copy.right(), rect_of(part(w, "watch_channel_row")).right(), 0.01);
    }
}

// The pending text stands only when views, date and description are all empty; a description alone
// removes it, even though there is still no meta line. The separator appears only between two
// values that are both present.
TEST_F(WatchDetails, InformationCardParts) {
    show_watch_page(w);
    struct Case {
        const char* views;
        const char* date;
        const char* description;
        const char* meta;  // nullptr: no meta line
        bool pending;
    };
    for (const Case& c : {Case{"", "", "", nullptr, true}, Case{"1 234 vues", "", "", "1 234 vues", false},
                          Case{"", "12/03/2024", "", "12/03/2024", false},
                          Case{"1 234 vues", "12/03/2024", "Texte.", "1 234 vues · 12/03/2024", false},
                          Case{"", "", "Texte.", nullptr, false}}) {
        SCOPED_TRACE(::testing::Message() << c.views << "|" << c.date << "|" << c.description);
        w.mw().set_current_video_views(QString::fromUtf8(c.views));
        w.mw().set_current_video_date(QString::fromUtf8(c.date));
        w.mw().set_current_video_description(QString::fromUtf8(c.description));
        w.grab();
        QQuickItem* meta = part(w, "watch_meta");
        ASSERT_EQ(meta != nullptr, c.meta != nullptr);
        if (meta != nullptr) {
            EXPECT_EQ(meta->property("text").toString(), QString::fromUtf8(c.meta));
        }
        const bool described = *c.description != 0;
        EXPECT_EQ(part(w, "watch_description") != nullptr, described);
        EXPECT_EQ(part(w, "watch_description_toggle") != nullptr, described);
        EXPECT_EQ(part(w, "watch_info_pending") != nullptr, c.pending);
        // The card wraps its parts with 12 px above and below.
        QQuickItem* card = part(w, "watch_info_card");
        // Starting at -6 cancels one of the 6 px added with each part, because n parts have only n
        // - 1 gaps. A single part of height h gives h, and the card h + 24; three parts add 12 px
        // of gaps to their heights.
        double parts = -6;
        for (const char* name : {"watch_meta", "watch_description", "watch_description_toggle", "watch_info_pending"}) {
            if (QQuickItem* item = part(w, name)) parts += item->height() + 6;
        }
        EXPECT_NEAR(card->height(), parts + 24, 0.01);
    }
    // The last case left views and date empty, so clearing the description empties all three and
    // brings the pending text back.
    w.mw().set_current_video_description({});
    w.grab();
    EXPECT_EQ(text("watch_info_pending"), QStringLiteral("Les informations de la vidéo arrivent…"));
}

TEST_F(WatchDetails, LongTitleAndDescriptionAreCutAndTheDescriptionExpands) {
    // The words run from "mot0 " to "mot399 ", long enough to overflow both the title and the
    // expanded description.
    QString words;
    for (int i = 0; i < 400; ++i) words += QStringLiteral("mot%1 ").arg(i);
    w.mw().set_current_video_description(QStringLiteral("Une ligne."));
    QQuickItem* page = show_watch_page(w);
    // A short description shows whole, with its link.
    QQuickItem* description = part(w, "watch_description");
    EXPECT_LT(description->height(), 54);
    EXPECT_FALSE(description->property("truncated").toBool());
    EXPECT_EQ(text("watch_description_toggle"), QStringLiteral("Afficher plus"));
    // For a text that already fits, the link changes only its own caption: the details keep their
    // height.
    const double details_height = num(page, "details_height");
    click(part(w, "watch_description_toggle"));
    EXPECT_EQ(text("watch_description_toggle"), QStringLiteral("Afficher moins"));
    EXPECT_EQ(num(page, "details_height"), details_height);
    // Folds the description again. The expanded state survives a change of description, so without
    // this click the long text below would show at 400 px instead of 54.
    click(part(w, "watch_description_toggle"));

    w.mw().set_current_video_title(words.left(600));
    w.mw().set_current_video_description(words);
    w.grab();
    QQuickItem* title = part(w, "watch_title");
    EXPECT_EQ(title->height(), 58);
    EXPECT_TRUE(title->property("truncated").toBool());
    // The channel row starts at the title's 58 px plus 12, so a title cut at its limit pushes it
    // no lower.
    EXPECT_EQ(part(w, "watch_channel_row")->y(), 70);
    description = part(w, "watch_description");
    EXPECT_EQ(description->height(), 54);
    EXPECT_TRUE(description->property("truncated").toBool());
    const double collapsed = num(page, "details_height");
    click(part(w, "watch_description_toggle"));
    description = part(w, "watch_description");
    // Expanding has a limit as well: at 400 px this text is still cut.
    EXPECT_EQ(description->height(), 400);
    EXPECT_TRUE(description->property("truncated").toBool());
    // The details (and what is laid out under them) grow by the 346 px the description gained.
    EXPECT_EQ(num(page, "details_height") - collapsed, 346);
    // Another video keeps the expanded state.
    w.mw().set_current_video_description(words.left(3000));
    w.grab();
    EXPECT_EQ(text("watch_description_toggle"), QStringLiteral("Afficher moins"));
    EXPECT_EQ(part(w, "watch_description")->height(), 400);
}

// Outside texts shown as they are: no markup is read.
TEST_F(WatchDetails, OutsideTextIsPlain) {
    const QString marked = QStringLiteral("<b>gras</b> &amp; <i>x</i>");
    w.mw().set_current_video_views(marked);
    w.mw().set_current_video_description(marked);
    w.mw().set_current_video_followers(marked);
    QQuickItem* page = show_watch_page(w);
    w.mw().set_current_video_title(marked);
    w.mw().set_current_video_channel(marked);
    std::vector<VideoItem> rows = video_rows(1);
    rows[0].title = marked;
    rows[0].channel = marked;
    w.mw().watch_suggestions()->update_rows(rows);
    w.grab();
    QList<QQuickItem*> items;
    // The lambda has to call itself by name, hence the std::function captured by reference. It
    // lists the page itself first, then its descendants at any depth, shown or not.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        items.append(item);
        for (QQuickItem* child : item->childItems()) visit(child);
    };
    visit(page);
    int shown = 0;
    for (QQuickItem* item : items) {
        // The row draws its title as written, wrapped where it reaches the end of a line.
        if (auto* texts = qobject_cast<VideoRowTexts*>(item)) {
            QString drawn;
            // Joining the lines must give back the marked title character for character, so
            // wrapping may drop nothing, not even a space. Only the start is compared because
            // further lines may follow the title.
            for (const VideoRowTexts::Line& line : texts->lines()) drawn += line.text;
            EXPECT_TRUE(drawn.startsWith(marked)) << drawn.toStdString();
            shown += int(texts->title() == marked) + int(texts->channel() == marked);
            continue;
        }
        if (!item->inherits("QQuickText") || !item->property("text").toString().contains(marked)) continue;
        ++shown;
        // 0 is Text.PlainText. Qt Quick's default, AutoText, would detect the tags in this value
        // and render them as markup.
        EXPECT_EQ(item->property("textFormat").toInt(), 0) << item->objectName().toStdString();
    }
    // Title, channel, followers, meta, description, and the row's title and channel.
    EXPECT_EQ(shown, 7);
}

// The spies watch the window's signals, so a click counts only once it has gone from the item to
// the signal that the rest of the program listens to.
TEST_F(WatchDetails, ClicksReachTheWindowCallbacks) {
    const QString url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    w.mw().set_current_video_url(url);
    w.mw().watch_suggestions()->update_rows(video_rows(4));
    show_watch_page(w);
    QSignalSpy channel(&w.mw(), &MainWindow::watch_channel_requested);
    QSignalSpy follow(&w.mw(), &MainWindow::toggle_watch_channel);
    QSignalSpy favourite(&w.mw(), &MainWindow::watch_favorite_toggled);
    QSignalSpy copied(&w.mw(), &MainWindow::copy_link);
    QSignalSpy played(&w.mw(), &MainWindow::watch_list_item_clicked);
    QSignalSpy menu(&w.mw(), &MainWindow::video_menu_requested);

    click(part(w, "watch_avatar"));
    click(part(w, "watch_channel_name"), QPointF(4, 4));
    EXPECT_EQ(channel.count(), 2);
    click(part(w, "watch_subscribe"));
    w.mw().set_follow_busy(true);
    w.grab();
    click(part(w, "watch_subscribe"));  // disabled while a request runs
    EXPECT_EQ(follow.count(), 1);
    click(part(w, "watch_favourite"));
    EXPECT_EQ(favourite.count(), 1);
    // Emptied first, so that the link found afterwards can only come from this click.
    QGuiApplication::clipboard()->clear();
    click(part(w, "watch_copy_link"));
    ASSERT_EQ(copied.count(), 1);
    EXPECT_EQ(copied.first().at(0).toString(), url);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);

    const auto rows = below(w.find("watch_page"), QStringLiteral("up_next_row"));
    ASSERT_EQ(rows.size(), 4);
    click(rows[2], QPointF(250, 60));
    ASSERT_EQ(played.count(), 1);
    // The signal's argument is the row's index in the list, counted from 0, so the third row
    // reports 2.
    EXPECT_EQ(played.first().at(0).toInt(), 2);
    // The more button opens the video menu for the up-next list, just below the button.
    QQuickItem* more = first_below(rows[0], QStringLiteral("row_more"));
    click(more);
    ASSERT_EQ(menu.count(), 1);
    EXPECT_EQ(menu.first(), (QVariantList{QVariant::fromValue(MainWindow::ListKind::UpNext), 0}));
    EXPECT_EQ(w.window().property("video_menu_y").toReal(), rect_of(more).bottom());
    // The more button lies on a row that is itself clickable. Unchanged counts show that its click
    // did not also play the video, and that no click since the first two opened the channel.
    EXPECT_EQ(played.count(), 1);
    EXPECT_EQ(channel.count(), 2);
}

TEST_F(WatchDetails, AutoplaySwitchSharesTheWindowValue) {
    show_watch_page(w);
    QQuickItem* toggle = part(w, "up_next_autoplay");
    // The second value shows the order of events. Starting from on, a click must report (false,
    // false); a signal sent before the value was stored would give (false, true).
    std::vector<std::pair<bool, bool>> reports;  // (reported state, window value when reported)
    QObject::connect(&w.mw(), &MainWindow::autoplay_toggled,
                     [&](bool on) { reports.emplace_back(on, w.mw().autoplay_enabled()); });
    EXPECT_TRUE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_FALSE(w.mw().autoplay_enabled());
    EXPECT_FALSE(toggle->property("checked").toBool());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], std::make_pair(false, false));
    // Changes from elsewhere move the switch without a report, after any number of flips.
    for (bool on : {true, false, true}) {
        w.mw().set_autoplay_enabled(on);
        EXPECT_EQ(toggle->property("checked").toBool(), on);
    }
    // Clicks once more after the outside changes, then changes the value from outside again: a
    // switch that set its own state on a click would lose its binding and stop following the
    // window.
    click(toggle);
    EXPECT_FALSE(w.mw().autoplay_enabled());
    w.mw().set_autoplay_enabled(true);
    EXPECT_TRUE(toggle->property("checked").toBool());
    // Only the two clicks reported; the four calls of the setter added nothing.
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_FALSE(toggle->hasActiveFocus());
}

TEST_F(WatchDetails, UpNextSpinnerEmptyTextAndRows) {
    QQuickItem* page = show_watch_page(w);
    struct Case {
        int rows;
        bool loading;
        bool spinner, empty;
    };
    // Rows take precedence: with 3 rows and a load still running there is no spinner. With no
    // rows, the loading flag chooses between the spinner and the empty text, so the two never show
    // together.
    for (const Case& c : {Case{0, true, true, false}, Case{0, false, false, true}, Case{3, true, false, false},
                          Case{2, false, false, false}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << c.loading);
        w.mw().watch_suggestions()->update_rows(video_rows(c.rows));
        w.mw().set_watch_suggestions_loading(c.loading);
        w.grab();
        EXPECT_EQ(below(page, QStringLiteral("up_next_row")).size(), c.rows);
        QQuickItem* spinner = part(w, "up_next_spinner");
        EXPECT_EQ(spinner != nullptr, c.spinner);
        const QRectF header = rect_of(part(w, "up_next_header"));
        if (spinner != nullptr) {
            // Positions are taken from the header, wherever the list lies in the window. The
            // spinner is inset by 8 px from the place where the empty text would begin, 44 px
            // below the header's top: 44 + 8 = 52.
            EXPECT_EQ(rect_of(spinner), QRectF(header.x() + 8, header.y() + 52, 32, 32));
        }
        QQuickItem* empty = part(w, "up_next_empty");
        EXPECT_EQ(empty != nullptr, c.empty);
        if (empty != nullptr) {
            EXPECT_EQ(empty->property("text").toString(), QStringLiteral("Aucune suggestion pour cette vidéo."));
            EXPECT_EQ(rect_of(empty), QRectF(header.x(), header.y() + 44, header.width(), 60));
        }
    }
}

}  // namespace
}  // namespace brisquelle::testing
