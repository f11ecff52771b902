// The subscriptions page in the real window: the grid and the vertical arrangement, the header buttons, the
// follow panel and its channel rows with the real unfollow, and the live section's states.

#include <QApplication>
#include <QClipboard>
#include <QMenu>

#include "subscriptions_support.h"

namespace brisquelle::testing {
namespace {

using SubscriptionsPage = SubscriptionsPageFixture;

// Nothing here follows a channel before the first measurements, so the page starts with the follow
// panel open. The test then walks one window through its states in order: no channel, one channel,
// manage mode, another page, empty list. Each step relies on the state the previous one left.
TEST_F(SubscriptionsPage, GridAndSectionsAtPageWidth1000) {
    w.mw().latest_videos()->update_rows(latest_rows(7));
    w.grab();
    EXPECT_EQ(page->width(), 1000);
    // The content is 20 narrower than the page, and the tile sizes below derive from it: three
    // columns with gaps of 16 give (980 - 32) / 3 = 316.
    EXPECT_EQ(num(page, "content_width"), 980);
    const auto tiles = parts("latest_tile");
    ASSERT_EQ(tiles.size(), 7);
    // Nothing followed: the follow panel (116 with its gap) pushes the latest block to 172.
    EXPECT_EQ(in_content(part("latest_heading")), QRectF(0, 172, 980, 36));
    EXPECT_EQ(in_content(part("latest_action_row")).top(), 208);
    // The first row, the start of the second and the lone tile of the third. A tile is 316 * 9 /
    // 16 + 104 = 281.75 high and a gap of 28 makes the row pitch 309.75, so tile 6 lies at x 0, y
    // 248 + 2 * 309.75 = 867.5.
    for (int i : {0, 1, 2, 3, 6}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(in_content(tiles[i]), QRectF((i % 3) * 332, 248 + (i / 3) * 309.75, 316, 281.75));
    }
    // Seven tiles in three columns take three rows. Each row counts with its full pitch, the last
    // one included, and 24 of margin closes the page.
    EXPECT_EQ(num(part("subscriptions_view"), "contentHeight"), 248 + 3 * 309.75 + 24);
    EXPECT_EQ(part("latest_empty_text"), nullptr);

    // One channel, manage mode off: the panel goes and the block moves up to 56.
    follow(1);
    EXPECT_EQ(part("follow_panel"), nullptr);
    EXPECT_EQ(in_content(part("latest_heading")).top(), 56);
    // 56 plus the heading's 36 and the action row's 40. The tiles fetched before the follow are
    // measured again here, so the test also relies on the move keeping the same items.
    EXPECT_EQ(in_content(tiles[0]).top(), 132);
    QQuickItem* manage = part("subscriptions_manage");
    EXPECT_EQ(manage->property("text").toString(), QStringLiteral("Gérer"));
    click(manage);
    EXPECT_EQ(manage->property("text").toString(), QStringLiteral("Terminé"));
    ASSERT_NE(part("follow_panel"), nullptr);
    // The panel is 100 high for its form plus 64 for each channel row, so 164 with one channel.
    // With a gap of 16 the latest heading lands at 56 + 164 + 16 = 236.
    EXPECT_EQ(in_content(part("follow_panel")), QRectF(0, 56, 980, 164));
    EXPECT_EQ(parts("channel_row").size(), 1);
    EXPECT_EQ(in_content(part("latest_heading")).top(), 236);
    // Another page and back: the manage mode is kept.
    w.mw().set_current_page(QStringLiteral("Accueil"));
    w.grab();
    EXPECT_FALSE(page->isVisible());
    w.mw().set_current_page(QStringLiteral("Abonnements"));
    w.grab();
    EXPECT_EQ(manage->property("text").toString(), QStringLiteral("Terminé"));
    EXPECT_NE(part("follow_panel"), nullptr);
    click(manage);
    EXPECT_EQ(part("follow_panel"), nullptr);

    // Empty latest list: the empty text 76 under the heading, 100 of room and 24 below.
    w.mw().latest_videos()->update_rows({});
    w.grab();
    ASSERT_NE(part("latest_empty_text"), nullptr);
    EXPECT_EQ(in_content(part("latest_empty_text")), QRectF(0, 132, 980, 60));
    EXPECT_EQ(part("latest_empty_text")->property("text").toString(),
              QStringLiteral("Les publications de vos chaînes apparaîtront ici après actualisation."));
    EXPECT_FALSE(part("latest_mark_seen")->isEnabled());
    // The blocks add up to 56 + 76 + 100 + 24 = 256 only, and the view then reports the page's
    // height as its content height instead.
    EXPECT_EQ(num(part("subscriptions_view"), "contentHeight"), page->height()) << "shorter than the page";
}

// Page widths from the window widths (rail 72 from 792, 240 from 1312 while expanded; inset 12 below 720, else 24).
TEST_F(SubscriptionsPage, ColumnsAndTileWidthsFollowThePageWidth) {
    // Seven rows are enough to fill the first row at the widest layout, six columns, so the index
    // of the last column below stays inside the list.
    w.mw().latest_videos()->update_rows(latest_rows(7));
    struct Case {
        int window_width;
        qreal page_width;
        int columns;
        qreal tile_width;
    };
    // For example, a window of 1312 loses the rail's 240 and 24 of inset, leaving a page of 1048
    // and a content of 1028; three columns are then (1028 - 32) / 3 = 332 wide. At 2600 the
    // content would be 2316 but stops at 2200, hence the fixed 2200 in the last case.
    for (const Case& c : {Case{640, 628, 2, 296}, Case{700, 688, 2, 326}, Case{1096, 1000, 3, 316},
                          Case{1312, 1048, 3, 332}, Case{2400, 2136, 6, (2116 - 80) / 6.0},
                          Case{2600, 2336, 6, (2200 - 80) / 6.0}}) {
        SCOPED_TRACE(c.window_width);
        w.resize(c.window_width, 900);
        EXPECT_EQ(page->width(), c.page_width);
        EXPECT_EQ(num(page, "columns"), c.columns);
        const auto tiles = parts("latest_tile");
        ASSERT_EQ(tiles.size(), 7);
        EXPECT_DOUBLE_EQ(tiles[0]->width(), c.tile_width);
        EXPECT_DOUBLE_EQ(tiles[0]->height(), c.tile_width * 9 / 16 + 104);
        const int last_column = std::min(6, c.columns) - 1;
        EXPECT_DOUBLE_EQ(in_content(tiles[last_column]).left(), last_column * (c.tile_width + 16));
        // The rightmost tile must end within the content, whether the page or the 2200 limit sets
        // its width. The 0.01 absorbs the rounding of widths divided by six.
        EXPECT_LE(in_content(tiles[last_column]).right(), std::min(c.page_width - 20, 2200.0) + 0.01);
    }
}

TEST_F(SubscriptionsPage, RefreshButtonStates) {
    struct Case {
        int channels;
        bool refresh_busy, live_busy;
        const char* text;
        bool enabled;
    };
    QSignalSpy refreshed(&w.mw(), &MainWindow::home_refresh);
    // The cases without a channel come first because the loop only ever adds channels. Either busy
    // flag changes the label and disables the button; without a channel the button stays disabled
    // even when idle.
    for (const Case& c : {Case{0, false, false, "Actualiser", false}, Case{0, true, false, "Actualisation…", false},
                          Case{1, false, false, "Actualiser", true}, Case{1, true, false, "Actualisation…", false},
                          Case{1, false, true, "Actualisation…", false}}) {
        SCOPED_TRACE(c.text);
        // The followed list carries over from one case to the next, so the channel is added once
        // only, at the first case that needs it.
        if (c.channels > 0 && w.mw().followed_channels()->count() == 0) follow(c.channels);
        w.mw().set_home_refresh_busy(c.refresh_busy);
        w.mw().set_live_check_busy(c.live_busy);
        w.grab();
        QQuickItem* refresh = part("subscriptions_refresh");
        // The header is laid out from the right edge: the manage button takes the last 96, a gap
        // of 8 follows, then 136 of refresh button, so 96 + 8 + 136 = 240. One more gap of 8
        // leaves the title 980 - 248 = 732.
        EXPECT_EQ(in_content(refresh), QRectF(980 - 240, 8, 136, 36));
        EXPECT_EQ(refresh->property("text").toString(), QString::fromUtf8(c.text));
        EXPECT_EQ(refresh->isEnabled(), c.enabled);
        const qsizetype before = refreshed.count();
        click(refresh);
        // The click is made in the disabled cases too, where the signal count must not move.
        EXPECT_EQ(refreshed.count(), before + (c.enabled ? 1 : 0));
    }
    EXPECT_EQ(in_content(part("subscriptions_title")), QRectF(0, 8, 980 - 248, 36));
    EXPECT_EQ(in_content(part("subscriptions_manage")), QRectF(980 - 96, 8, 96, 36));
}

// At page width 1020 the content is 1000 wide and each row 968.
TEST_F(SubscriptionsPage, FollowPanelGeometryAndRows) {
    // The rail takes 72 and the insets 24, which leaves the page 1020 wide.
    w.resize(1116, 900);
    follow(3);
    click(part("subscriptions_manage"));
    QQuickItem* panel = part("follow_panel");
    ASSERT_NE(panel, nullptr);
    // Three rows of 64 on top of the form's 100 give 292.
    EXPECT_EQ(in_content(panel), QRectF(0, 56, 1000, 292));
    EXPECT_EQ(panel->property("color").value<QColor>(), QColor(0x17, 0x1A, 0x20));
    EXPECT_EQ(first_below(panel, QStringLiteral("address_field"))->width(), 812);
    EXPECT_EQ(first_below(panel, QStringLiteral("follow_button"))->x(), 836);
    const auto rows = parts("channel_row");
    ASSERT_EQ(rows.size(), 3);
    // The rows are 56 high with 8 between them and start at 92 in the panel, so the third is at 92
    // + 2 * 64 = 220. It ends at 276, 16 above the panel's bottom edge, the same margin as at its
    // sides.
    EXPECT_EQ(QRectF(rows[2]->x(), rows[2]->y(), rows[2]->width(), rows[2]->height()), QRectF(16, 220, 968, 56));
    EXPECT_EQ(first_below(rows[2], QStringLiteral("channel_name"))->width(), 658);
    EXPECT_EQ(first_below(rows[2], QStringLiteral("view_videos_button"))->x(), 722);
    EXPECT_EQ(first_below(rows[2], QStringLiteral("unsubscribe_button"))->x(), 852);
    // Most recently followed first; the initial of the name on the avatar; names stay plain text.
    EXPECT_EQ(rows[0]->property("channelId").toString(), QString::fromStdString(channel_id(3)));
    QQuickItem* name = first_below(rows[0], QStringLiteral("channel_name"));
    EXPECT_EQ(name->property("textFormat").toInt(), Text_PlainText);
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("Chaîne n°3"));
    EXPECT_EQ(first_below(rows[0], QStringLiteral("channel_avatar"))->property("initial").toString(), QStringLiteral("C"));
    // The window's default font for the name and the title.
    EXPECT_EQ(name->property("font").value<QFont>().pixelSize(), 14);
    EXPECT_EQ(first_below(panel, QStringLiteral("follow_title"))->property("font").value<QFont>().pixelSize(), 14);
    // The row lights up while the pointer is over its free space.
    EXPECT_EQ(rows[1]->property("color").value<QColor>().alpha(), 0);
    // The point is half way down the 56 high row and left of its two buttons, which start at 722.
    // The row above must stay transparent.
    QTest::mouseMove(&w.window(), WindowUnderTest::scene_rect(*rows[1]).topLeft().toPoint() + QPoint(300, 28));
    w.grab();
    EXPECT_EQ(rows[1]->property("color").value<QColor>(), QColor(0x21, 0x25, 0x2D));
    EXPECT_EQ(rows[0]->property("color").value<QColor>().alpha(), 0);
    // The panel's 292 and its gap of 16 push the heading down by 308 from its place at 56.
    EXPECT_EQ(in_content(part("latest_heading")).top(), 308 + 56);
}

TEST_F(SubscriptionsPage, ChannelRowActionsAndTheRealUnfollow) {
    follow(3);
    click(part("subscriptions_manage"));
    QSignalSpy viewed(&w.mw(), &MainWindow::view_channel_videos);
    QSignalSpy unsubscribed(&w.mw(), &MainWindow::unsubscribe_channel);
    // Not const, because the rows are fetched again once the unfollow has changed the list. The
    // newest channel comes first, so the middle row is channel 2.
    auto rows = parts("channel_row");
    ASSERT_EQ(rows.size(), 3);
    const QString second = QString::fromStdString(channel_id(2));
    // The row's free space (over the name) and "Voir les vidéos" raise the same callback.
    click(first_below(rows[1], QStringLiteral("channel_name")), QPointF(200, 28));
    click(first_below(rows[1], QStringLiteral("view_videos_button")));
    ASSERT_EQ(viewed.count(), 2);
    EXPECT_EQ(viewed.at(0), QList<QVariant>{second});
    EXPECT_EQ(viewed.at(1), QList<QVariant>{second});
    EXPECT_TRUE(unsubscribed.isEmpty());

    click(first_below(rows[1], QStringLiteral("unsubscribe_button")));
    EXPECT_EQ(viewed.count(), 2) << "the button lies inside the touch area but raises only its own callback";
    ASSERT_EQ(unsubscribed.count(), 1);
    EXPECT_EQ(unsubscribed.at(0), QList<QVariant>{second});
    // The message is already there before the writer's result is handed over below; only after
    // that step is the library read to see that the subscription is gone.
    EXPECT_EQ(w.mw().subscriptions_status_text(), QStringLiteral("Abonnement supprimé ; lecture inchangée."));
    apply_unfollow_written(context(), writer_.next());
    EXPECT_EQ(testing_library::rows(library_, "SELECT id FROM subscriptions ORDER BY id"),
              (std::vector<std::string>{channel_id(1), channel_id(3)}));
    w.grab();
    rows = parts("channel_row");
    ASSERT_EQ(rows.size(), 2);
    // The row of channel 1 moves up from 220 into the freed place, 92 + 64 = 156, and the panel
    // shrinks to 100 + 2 * 64 = 228.
    EXPECT_EQ(rows[1]->y(), 156);
    EXPECT_EQ(rows[1]->property("channelId").toString(), QString::fromStdString(channel_id(1)));
    EXPECT_EQ(in_content(part("follow_panel")).height(), 228);

    // Unfollowing the last channels keeps the panel, with the form alone, after manage mode ends.
    click(part("subscriptions_manage"));
    EXPECT_EQ(part("follow_panel"), nullptr);
    // With the panel closed there is no row left to click, so the handler is called directly. No
    // writer result is applied for these two channels here, yet the rows must be gone at the next
    // grab.
    on_unsubscribe_channel(context(), channel_id(1));
    on_unsubscribe_channel(context(), channel_id(3));
    w.grab();
    ASSERT_NE(part("follow_panel"), nullptr);
    EXPECT_EQ(in_content(part("follow_panel")).height(), 100);
    EXPECT_TRUE(parts("channel_row").isEmpty());
}

TEST_F(SubscriptionsPage, FollowFieldPassesTheTextAsTypedAndEnterWaitsWhileBusy) {
    QSignalSpy submitted(&w.mw(), &MainWindow::follow_channel_submitted);
    QQuickItem* field = part("address_field");
    QQuickItem* button = part("follow_button");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->property("placeholderText").toString(), QStringLiteral("Collez le lien d’une chaîne YouTube…"));
    click(field);
    ASSERT_TRUE(field->hasActiveFocus());
    // The spaces at both ends are there on purpose: they must reach the signal untouched, which
    // shows that the page does not trim the address.
    const QString typed = QStringLiteral(" https://www.youtube.com/@nom ");
    for (const QChar ch : typed) QTest::keyClick(&w.window(), ch.toLatin1());
    QTest::keyClick(&w.window(), Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0), QList<QVariant>{typed});
    EXPECT_EQ(field->property("text").toString(), typed) << "the panel never clears its field";

    w.mw().set_follow_busy(true);
    w.grab();
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Ajout en cours…"));
    EXPECT_FALSE(button->isEnabled());
    // Both Enter keys and the button are tried while busy. None may submit a second time, and the
    // typed text must survive.
    QTest::keyClick(&w.window(), Qt::Key_Return);
    QTest::keyClick(&w.window(), Qt::Key_Enter);
    click(button);
    EXPECT_EQ(submitted.count(), 1);
    EXPECT_EQ(field->property("text").toString(), typed);

    w.mw().set_follow_busy(false);
    w.grab();
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("S’abonner"));
    field->setProperty("text", QString());
    click(button);
    ASSERT_EQ(submitted.count(), 2);
    EXPECT_EQ(submitted.at(1), QList<QVariant>{QString()}) << "an empty address goes up; the handler refuses it";
}

// The field's edit menu is the search box's: a right click opens it; "Coller" puts the clipboard's address in
// the field, which Enter then submits.
TEST_F(SubscriptionsPage, AddressPastedThroughTheEditMenu) {
    QSignalSpy submitted(&w.mw(), &MainWindow::follow_channel_submitted);
    QQuickItem* field = part("address_field");
    click(field);
    const QString address = QStringLiteral("https://www.youtube.com/@chaine");
    QApplication::clipboard()->setText(address);
    // A failed ASSERT leaves only this lambda, not the test, and needs the lambda to return void.
    // The wait also fills in the menu: the cast gives null until a QMenu is the active popup.
    auto choose = [&](const QString& title) {
        const QPointF at = WindowUnderTest::scene_rect(*field).topLeft() + QPointF(40, 18);
        QTest::mouseClick(&w.window(), Qt::RightButton, {}, at.toPoint());
        QMenu* menu = nullptr;
        ASSERT_TRUE(process_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }));
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        EXPECT_EQ(titles, (QStringList{"Couper", "Copier", "Coller", "Tout sélectionner"}));
        for (QAction* action : menu->actions())
            if (action->text() == title) action->trigger();
        // Triggering an action from code does not close the menu, so it is closed here and events
        // run briefly before the next right click looks for an active popup.
        menu->close();
        process_for(std::chrono::milliseconds(30));
    };
    choose(QStringLiteral("Coller"));
    EXPECT_EQ(field->property("text").toString(), address);
    QTest::keyClick(&w.window(), Qt::Key_Return);
    ASSERT_EQ(submitted.count(), 1);
    EXPECT_EQ(submitted.at(0), QList<QVariant>{address});
    // Submitting left the address in the field. Cutting empties it only if the selection made
    // through the first menu survives the right click that opens the second.
    choose(QStringLiteral("Tout sélectionner"));
    choose(QStringLiteral("Couper"));
    EXPECT_EQ(field->property("text").toString(), QString());
}

TEST_F(SubscriptionsPage, LiveSectionStates) {
    follow(1);
    w.mw().latest_videos()->update_rows(latest_rows(2));
    const QString active = QStringLiteral(
        "Directs actifs lors de la dernière vérification · actualisation toutes les 5 minutes dans cette rubrique.");
    const QString unverified = QStringLiteral("2 chaîne(s) non vérifiée(s). Réessayez avec Actualiser.");
    const QString refused = QStringLiteral("Une vérification des directs est déjà en cours.");
    const QString nothing = QStringLiteral("Aucun direct actif détecté lors de la dernière vérification.");
    const qreal pitch = 309.75;
    struct Case {
        int lives;
        bool busy;
        QString status;
        bool incomplete;  // the check left channels unverified or could not start
        bool shown;
        const char* line;  // the status line's text when shown; null: the status itself
        qreal latest_top;
    };
    // The section shows when there are live tiles or the check was incomplete; a running check
    // alone, or a complete one that found nothing, leaves it hidden and the latest heading at 56.
    // Shown, it takes 36 of heading, 32 of status line and 8 of gap, so the tiles start at 132.
    // Four lives fill two rows, which puts the latest heading at 132 + 2 * 309.75 = 751.5.
    for (const Case& c :
         {Case{0, true, QString(), false, false, nullptr, 56}, Case{0, false, nothing, false, false, nullptr, 56},
          Case{0, false, unverified, true, true, nullptr, 132}, Case{0, false, refused, true, true, nullptr, 132},
          Case{0, true, unverified, true, true, "Recherche des directs…", 132},
          Case{2, true, active, false, true, "Recherche des directs…", 132 + pitch},
          Case{2, false, active, false, true, nullptr, 132 + pitch},
          Case{4, false, unverified, true, true, nullptr, 132 + 2 * pitch}}) {
        SCOPED_TRACE(c.status.toStdString() + " lives " + std::to_string(c.lives));
        w.mw().live_videos()->update_rows(live_rows(c.lives));
        w.mw().set_live_check_busy(c.busy);
        w.mw().set_live_status_text(c.status);
        w.mw().set_live_check_incomplete(c.incomplete);
        w.grab();
        QQuickItem* heading = part("live_heading");
        QQuickItem* line = part("live_status_line");
        // The hidden parts must be absent, not merely invisible, so the pointers themselves are
        // compared with the expected state.
        ASSERT_EQ(heading != nullptr, c.shown);
        ASSERT_EQ(line != nullptr, c.shown);
        EXPECT_EQ(in_content(part("latest_heading")).top(), c.latest_top);
        const auto tiles = parts("live_tile");
        ASSERT_EQ(tiles.size(), c.lives);
        if (!c.shown) continue;
        EXPECT_EQ(in_content(heading), QRectF(0, 56, 980, 36));
        EXPECT_EQ(heading->property("text").toString(), QStringLiteral("En direct"));
        EXPECT_EQ(in_content(line), QRectF(0, 92, 980, 32));
        // While a check runs, the searching text replaces the stored status; otherwise the status
        // appears word for word.
        EXPECT_EQ(line->property("text").toString(), c.line ? QString::fromUtf8(c.line) : c.status);
        EXPECT_EQ(line->property("textFormat").toInt(), Text_PlainText);
        for (int i = 0; i < c.lives; ++i)
            EXPECT_EQ(in_content(tiles[i]).topLeft(), QPointF((i % 3) * 332, 132 + (i / 3) * pitch));
    }
    // A status wider than the page stays on one line, cut at its end.
    w.mw().set_live_status_text(active + active + active);
    w.grab();
    QQuickItem* line = part("live_status_line");
    EXPECT_TRUE(line->property("truncated").toBool());
    EXPECT_EQ(line->property("lineCount").toInt(), 1);
    // The panel above moves the section down by its height.
    click(part("subscriptions_manage"));
    // One channel makes the panel 164 high, and its gap of 16 brings the shift to 180. Heading and
    // tiles must move by the same amount.
    EXPECT_EQ(in_content(part("live_heading")).top(), 180 + 56);
    EXPECT_EQ(in_content(parts("live_tile")[0]).top(), 180 + 132);
}

// Outside data on the page is plain text: markup in a status or a name is shown as typed.
TEST_F(SubscriptionsPage, StatusTextsAreShownAsTyped) {
    const QString markup = QStringLiteral("<b>gras</b> &amp; <i>fin</i>");
    w.mw().set_home_status_text(markup);
    // One live tile is needed for the section, and with it the status line, to exist at all.
    w.mw().live_videos()->update_rows(live_rows(1));
    w.mw().set_live_status_text(markup);
    w.grab();
    for (const char* name : {"latest_status", "live_status_line", "subscriptions_title", "latest_heading"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(part(name), nullptr);
        EXPECT_EQ(part(name)->property("textFormat").toInt(), Text_PlainText);
    }
    EXPECT_EQ(part("latest_status")->property("text").toString(), markup);
    EXPECT_GT(part("latest_status")->width(), 0);
    // The status stands to the right of the mark-as-seen button, 8 away, so its place follows that
    // button's width.
    EXPECT_EQ(part("latest_status")->x(), part("latest_mark_seen")->width() + 8);
}

}  // namespace
}  // namespace brisquelle::testing
