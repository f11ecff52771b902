// The list page and its rows in the real window: geometry by page width, the rows its lazy view makes while
// scrolling, empty state and placeholders, refills in place, and the row's pointer, key and text handling.

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "items/video_row_texts.h"
#include "navigation_test_support.h"
#include "pages_support.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

class ListPage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        w.mw().set_current_page(Page::Subscriptions);
        page = w.create(QStringLiteral("VideoListPage { width: 1000; height: 700; thumbnail_max_width: 280 }"));
        ASSERT_NE(page, nullptr);
        page->setProperty("videos", QVariant::fromValue(&model));
    }
    QQuickItem* view() { return first_below(page, QStringLiteral("list_view")); }
    QQuickItem* row_at(int index) { return cell_at(view(), index); }
    void scroll_to(qreal offset) {
        view()->setProperty("contentY", offset);
        w.grab();
    }

    WindowUnderTest w;
    VideoItemModel model;
    QQuickItem* page = nullptr;
};

// The view makes the rows of the viewport and of the two rows above and below it (the last one may come a little
// later), and no more.
TEST_F(ListPage, HistoryGeometryAndDrawnRowsWhileScrolling) {
    model.update_rows(video_rows(30));
    w.grab();
    QQuickItem* row1 = row_at(1);
    ASSERT_NE(row1, nullptr);
    QQuickItem* thumbnail = first_below(row1, QStringLiteral("row_thumbnail"));
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width(), 280);
    EXPECT_EQ(thumbnail->height(), 157.5);
    EXPECT_EQ(row1->y(), 173.5);
    EXPECT_EQ(row1->width(), 980);
    EXPECT_FALSE(row1->property("compact").toBool());
    EXPECT_EQ(num(view(), "contentHeight"), 5221);
    // The band is made after the rows on screen are drawn.
    EXPECT_TRUE(process_until([&] { return made_cells(view()) == index_range(0, 6); }))
        << ::testing::PrintToString(made_cells(view()));

    scroll_to(1000);
    EXPECT_EQ(num(page, "first_visible_row"), 5);
    EXPECT_EQ(num(page, "visible_row_end"), 10);
    const QList<int> made = made_cells(view());
    for (int i : index_range(5, 9)) EXPECT_TRUE(made.contains(i)) << i;
    ASSERT_FALSE(made.isEmpty());
    EXPECT_GE(made.first(), 3);
    EXPECT_LE(made.last(), 12);
    // A row away from the viewport takes no click: row 2 lies at 347 (content), that is -653 on screen; row 6 at
    // 41 does.
    QSignalSpy clicked(page, SIGNAL(item_clicked(int)));
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(600, 1041 - 1000 + 60));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toInt(), 6);
}

TEST_F(ListPage, ColumnAndThumbnailFollowTheWidthAndTheBound) {
    std::vector<VideoItem> list = video_rows(3);
    list[0].favorite = true;
    model.update_rows(list);
    const AssistiveTechnology listening;
    struct Case {
        int width;
        qreal max_width;
        qreal column_width, column_x, thumbnail_width;
        bool compact;
    };
    for (const Case& c : {Case{1000, 280, 980, 0, 280, false}, Case{1000, 420, 980, 0, 372.4, false},
                          Case{1400, 420, 1096, 142, 416.48, false}, Case{1300, 420, 1096, 92, 416.48, false},
                          Case{600, 280, 580, 0, 220.4, true}, Case{400, 280, 380, 0, 168, true}}) {
        page->setWidth(c.width);
        page->setProperty("thumbnail_max_width", c.max_width);
        w.grab();
        SCOPED_TRACE(c.width);
        EXPECT_FLOAT_EQ(num(page, "column_width"), c.column_width);
        EXPECT_FLOAT_EQ(num(page, "column_x"), c.column_x);
        EXPECT_FLOAT_EQ(num(page, "thumbnail_width"), c.thumbnail_width);
        EXPECT_EQ(row_at(0)->property("compact").toBool(), c.compact);
        EXPECT_EQ(view()->x(), c.column_x);
        // The normal row's description only from a 150-px thumbnail height.
        const bool details_shown = !c.compact && c.thumbnail_width * 9 / 16 >= 150;
        EXPECT_EQ(first_below(row_at(0), QStringLiteral("row_texts"))->property("details_shown").toBool(),
                  details_shown);
        // The row reads as one button; its description says what its thumbnail and lines show.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(row_at(0));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Description).toStdString(),
                  std::string("12:34, 0 vues") + (details_shown ? ", Une description." : "") +
                      (c.compact ? "" : ", Retirer des favoris"));
        // A favourite's heart, in the normal form only.
        EXPECT_EQ(heart_rect(row_at(0)).isNull(), c.compact);
    }
}

TEST_F(ListPage, EmptyStateAndPlaceholders) {
    page->setProperty("empty_title", QStringLiteral("Votre historique est vide"));
    page->setProperty("empty_text", QStringLiteral("Vos vidéos apparaîtront ici, sur cet appareil uniquement."));
    w.grab();
    QQuickItem* empty = first_below(page, QStringLiteral("empty_state"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(WindowUnderTest::scene_rect(*empty), QRectF(0, 16, 980, 160));
    EXPECT_EQ(first_below(empty, QStringLiteral("empty_title"))->property("text").toString(),
              QStringLiteral("Votre historique est vide"));
    EXPECT_EQ(first_below(empty, QStringLiteral("empty_text"))->property("text").toString(),
              QStringLiteral("Vos vidéos apparaîtront ici, sur cet appareil uniquement."));
    EXPECT_TRUE(below(page, QStringLiteral("list_placeholder")).isEmpty());

    // A search running with no result yet: four thumbnail-sized blocks at the row pitch, no empty state.
    page->setProperty("thumbnail_max_width", 420);
    page->setProperty("loading", true);
    w.grab();
    EXPECT_EQ(first_below(page, QStringLiteral("empty_state")), nullptr);
    const auto blocks = below(page, QStringLiteral("list_placeholder"));
    ASSERT_EQ(blocks.size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(blocks[i]->y(), i * 225.475f);
        EXPECT_FLOAT_EQ(blocks[i]->width(), 372.4f);
        EXPECT_FLOAT_EQ(blocks[i]->height(), 209.475f);
    }
    // Rows win over loading.
    model.update_rows(video_rows(1));
    w.grab();
    EXPECT_TRUE(below(page, QStringLiteral("list_placeholder")).isEmpty());
    EXPECT_EQ(first_below(page, QStringLiteral("empty_state")), nullptr);
    EXPECT_EQ(num(view(), "contentHeight"), 700);
}

TEST_F(ListPage, RefillWithTheSameIdsKeepsRowsFocusAndScroll) {
    model.update_rows(video_rows(30));
    scroll_to(1000);
    QQuickItem* row6 = row_at(6);
    ASSERT_NE(row6, nullptr);
    row6->forceActiveFocus();
    ASSERT_TRUE(row6->hasActiveFocus());
    QQuickItem* item6 = row6;
    QTest::mouseMove(&w.window(), WindowUnderTest::scene_rect(*row6).center().toPoint());
    w.grab();
    ASSERT_TRUE(item6->property("hovered").toBool());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    std::vector<VideoItem> refilled = video_rows(30);
    refilled[7].title = QStringLiteral("Nouveau titre");
    model.update_rows(refilled);
    w.grab();
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(row_at(6), row6);
    EXPECT_TRUE(row6->hasActiveFocus());
    EXPECT_TRUE(item6->property("hovered").toBool());
    EXPECT_EQ(num(view(), "contentY"), 1000);
    EXPECT_EQ(first_below(row_at(7), QStringLiteral("row_texts"))->property("title").toString(),
              QStringLiteral("Nouveau titre"));
    // A shorter refill drops rows at the end; the rows kept still name their entries.
    model.update_rows(video_rows(10, QStringLiteral(" bis")));
    w.grab();
    const QList<int> made = made_cells(view());
    ASSERT_FALSE(made.isEmpty());
    EXPECT_LT(made.last(), 10);
    for (int i : made)
        EXPECT_EQ(first_below(row_at(i), QStringLiteral("row_texts"))->property("title").toString(),
                  model.rows()[static_cast<std::size_t>(i)].title);
}

// Past the last row Tab leaves the list, and Shift+Tab from outside comes back to the row that had the focus;
// Shift+Tab from the first row leaves it too.
TEST_F(ListPage, TabLeavesTheListAtEitherEndAndComesBackToItsRow) {
    model.update_rows(video_rows(3));
    w.grab();
    const auto in_page = [&] {
        for (QQuickItem* item = w.window().activeFocusItem(); item != nullptr; item = item->parentItem())
            if (item == page) return true;
        return false;
    };
    row_at(1)->forceActiveFocus();
    QTest::keyClick(&w.window(), Qt::Key_Tab);
    EXPECT_TRUE(row_at(2)->hasActiveFocus());
    QTest::keyClick(&w.window(), Qt::Key_Tab);
    EXPECT_FALSE(in_page());
    QTest::keyClick(&w.window(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(row_at(2)->hasActiveFocus());
    row_at(0)->forceActiveFocus();
    QTest::keyClick(&w.window(), Qt::Key_Backtab);
    EXPECT_FALSE(in_page());
}

TEST_F(ListPage, RowPointerKeysAndPlainText) {
    std::vector<VideoItem> list = video_rows(2);
    list[0].title = QStringLiteral("<b>gras</b><img src=\"http://127.0.0.1:9/x.png\">");
    list[0].channel = QStringLiteral("<i>chaîne</i>");
    model.update_rows(list);
    w.grab();
    QSignalSpy clicked(page, SIGNAL(item_clicked(int)));
    QSignalSpy channel(page, SIGNAL(item_channel_clicked(int)));
    QSignalSpy favourite(page, SIGNAL(item_favorite_clicked(int)));
    QSignalSpy more(page, SIGNAL(item_more(int, QPointF)));
    QQuickItem* row1 = row_at(1);
    const QRectF row1_rect = WindowUnderTest::scene_rect(*row1);

    // Heart (top right of the hovered thumbnail), avatar, more button: each raises only its own callback.
    QTest::mouseMove(&w.window(), (row1_rect.topLeft() + QPointF(100, 100)).toPoint());
    w.grab();
    const QRectF heart = heart_rect(row1);
    ASSERT_FALSE(heart.isNull());
    // The pointer on the heart keeps the row hovered, and so its heart and ring.
    QTest::mouseMove(&w.window(), heart.center().toPoint());
    w.grab();
    EXPECT_EQ(heart_rect(row1), heart);
    EXPECT_TRUE(thumbnail_of(row1)->property("highlighted").toBool());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, heart.center().toPoint());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, disc_rect(row1).center().toPoint());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {},
                      WindowUnderTest::scene_rect(*first_below(row1, QStringLiteral("row_more"))).center().toPoint());
    EXPECT_EQ(favourite.count(), 1);
    EXPECT_EQ(channel.count(), 1);
    ASSERT_EQ(more.count(), 1);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(more.first().at(0).toInt(), 1);
    EXPECT_EQ(more.first().at(1).toPointF(), row1_rect.topLeft() + QPointF(980 - 32, -2 + 32));
    EXPECT_FALSE(row1->hasActiveFocus());

    // Enter, Return and Space by key code, once per press even while held; other keys do nothing.
    row1->forceActiveFocus();
    QTest::keyClick(&w.window(), Qt::Key_Return);
    QTest::keyClick(&w.window(), Qt::Key_Enter);
    QTest::keyClick(&w.window(), Qt::Key_Space);
    QTest::keyClick(&w.window(), Qt::Key_A);
    EXPECT_EQ(clicked.count(), 3);
    // A held Return: one press, then the key repeat's presses, which activate nothing.
    QTest::keyPress(&w.window(), Qt::Key_Return);
    for (int i = 0; i < 5; ++i) {
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), true);
        QCoreApplication::sendEvent(&w.window(), &repeat);
    }
    QTest::keyRelease(&w.window(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 4);
    EXPECT_EQ(clicked.last().at(0).toInt(), 1);

    // Markup shows as written.
    QQuickItem* row0 = row_at(0);
    auto* texts = qobject_cast<VideoRowTexts*>(first_below(row0, QStringLiteral("row_texts")));
    ASSERT_NE(texts, nullptr);
    QStringList drawn;
    for (const VideoRowTexts::Line& line : texts->lines()) drawn << line.text;
    EXPECT_EQ(drawn.mid(0, 3), QStringList({list[0].title, list[0].views, list[0].channel}));
    const AssistiveTechnology listening;
    EXPECT_EQ(accessible_name(row0), list[0].title + QStringLiteral(" — ") + list[0].channel);
}

// Rows made while nothing listens have no accessible parts; once a screen reader listens, the rows made and those
// still to come read as buttons whose names follow their roles, and their actions press them.
TEST_F(ListPage, RowsBecomeAccessibleOnceAScreenReaderListens) {
    std::vector<VideoItem> rows = video_rows(30);
    model.update_rows(rows);
    w.grab();
    QQuickItem* row0 = row_at(0);
    ASSERT_NE(row0, nullptr);
    QQuickItem* more_button = first_below(row0, QStringLiteral("row_more"));
    ASSERT_NE(more_button, nullptr);
    EXPECT_NE(accessible_role(row0), QAccessible::Button);
    EXPECT_EQ(accessible_name(more_button), QString());

    const AssistiveTechnology listening;
    EXPECT_EQ(accessible_role(row0), QAccessible::Button);
    EXPECT_EQ(accessible_name(row0), rows[0].title + QStringLiteral(" — ") + rows[0].channel);
    EXPECT_EQ(accessible_role(more_button), QAccessible::Button);
    EXPECT_EQ(accessible_name(more_button), QStringLiteral("Actions pour ") + rows[0].title);

    QSignalSpy clicked(page, SIGNAL(item_clicked(int)));
    QSignalSpy more(page, SIGNAL(item_more(int, QPointF)));
    EXPECT_TRUE(press_action(row0));
    EXPECT_TRUE(press_action(more_button));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.first().at(0).toInt(), 0);
    ASSERT_EQ(more.count(), 1);
    EXPECT_EQ(more.first().at(1).toPointF(), WindowUnderTest::scene_rect(*more_button).bottomLeft());

    rows[0].title = QStringLiteral("Autre titre");
    model.update_rows(rows);
    w.grab();
    ASSERT_EQ(row_at(0), row0);  // updated in place
    EXPECT_EQ(accessible_name(row0), QStringLiteral("Autre titre — ") + rows[0].channel);
    EXPECT_EQ(accessible_name(more_button), QStringLiteral("Actions pour Autre titre"));

    scroll_to(4000);
    QQuickItem* later = row_at(25);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(accessible_name(later), rows[25].title + QStringLiteral(" — ") + rows[25].channel);
    EXPECT_EQ(accessible_name(first_below(later, QStringLiteral("row_more"))),
              QStringLiteral("Actions pour ") + rows[25].title);
}

}  // namespace
}  // namespace brisquelle::testing
