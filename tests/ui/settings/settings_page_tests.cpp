// The settings page inside the real window: its geometry at several widths, the switches and the buffer box
// that follow the window both ways, the two-click history clearing, the engine rows with their flags, plain
// text for every status, and screenshots with 0, 1 and 2 engine rows.

#include <QAccessible>
#include <QTest>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "core/controllers/settings_table.h"
#include "fixtures/fixtures.h"
#include "pages_support.h"

namespace brisquelle::testing {
namespace {

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        w.resize(1296, 900);
        open();
    }
    void open() {
        w.mw().set_current_page(Page::Settings);
        w.mw().set_settings_open(true);
        ASSERT_TRUE(process_until([&] { return w.find("settings_page") != nullptr; }));
        w.grab();
    }
    void close() {
        w.mw().set_settings_open(false);
        ASSERT_TRUE(process_until([&] { return w.find("settings_page") == nullptr; }));
    }
    QQuickItem* page() { return w.find("settings_page"); }
    QQuickItem* part(const char* name) {
        QQuickItem* found = first_below(page(), QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Relative to the page.
    QRectF in_page(const char* name) {
        const QQuickItem* item = part(name);
        return QRectF(page()->mapFromItem(item, QPointF(0, 0)), QSizeF(item->width(), item->height()));
    }
    QString text(const char* name) { return part(name)->property("text").toString(); }
    void click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, WindowUnderTest::scene_rect(*item).center().toPoint());
        w.grab();
    }
    void scroll_to_end() {
        QQuickItem* view = part("settings_scroll_view");
        view->setProperty("contentY", num(view, "contentHeight") - view->height());
        w.grab();
    }
    QQuickItem* switch_of(const char* row) { return first_below(part(row), QStringLiteral("settings_row_switch")); }

    WindowUnderTest w;
};

// Page box, column and cards at several window widths; the cards follow the title at 16 px with their fixed
// heights and the bodies keep their rows where the room is shared out.
TEST_F(SettingsPageTest, LayoutFollowsTheWindowWidth) {
    struct Case {
        int window_width;
        qreal page_x;  // within the page area
        qreal rail;
        qreal column_x, column_width;
        bool rail_expanded = true;
    };
    // The rail is 240 wide from 1312 px while expanded, 72 while folded: the page's place in the area stays.
    for (const Case& c : {Case{1296, 24, 72, 212, 760}, Case{700, 12, 0, 8, 656}, Case{719, 12, 0, 8, 675},
                          Case{720, 24, 0, 8, 664}, Case{1096, 24, 72, 112, 760}, Case{1200, 24, 72, 164, 760},
                          Case{1400, 24, 240, 180, 760}, Case{1400, 24, 72, 264, 760, false}}) {
        SCOPED_TRACE(std::to_string(c.window_width) + " rail " + std::to_string(c.rail));
        w.mw().set_navigation_expanded(c.rail_expanded);
        w.resize(c.window_width, 900);
        w.grab();
        const QRectF box = WindowUnderTest::scene_rect(*page());
        EXPECT_EQ(box, QRectF(c.rail + c.page_x, 56, c.window_width - c.rail - c.page_x, 900 - 56));
        const QRectF column = in_page("page_column");
        EXPECT_EQ(column.x(), c.column_x);
        EXPECT_EQ(column.y(), 8);
        EXPECT_EQ(column.width(), c.column_width);

        qreal y = part("page_title")->height() + 16;
        EXPECT_GT(part("page_title")->height(), 20);
        for (auto [name, height] : {std::pair{"playback_card", 276}, std::pair{"graphics_card", 122},
                                    std::pair{"library_card", 228}, std::pair{"engine_card", 314}}) {
            SCOPED_TRACE(name);
            const QRectF card = in_page(name);
            EXPECT_EQ(card, QRectF(column.x(), 8 + y, column.width(), height));
            const QRectF body = in_page(name).adjusted(20, 52, -20, -12);
            EXPECT_EQ(first_below(part(name), QStringLiteral("card_body"))->width(), body.width());
            y += height + 16;
        }
        // Every control of the bodies spans the body; the switch sits at the row's right edge.
        const qreal body_width = c.column_width - 40;
        const QRectF playback = in_page("playback_card").adjusted(20, 52, -20, -12);
        EXPECT_EQ(in_page("autoplay_row"), QRectF(playback.x(), playback.y(), body_width, 44));
        EXPECT_EQ(in_page("home_discover_row"), QRectF(playback.x(), playback.y() + 52, body_width, 44));
        EXPECT_EQ(in_page("buffer_combo"), QRectF(playback.x(), playback.y() + 104, body_width, 36));
        EXPECT_EQ(in_page("buffer_summary_text").y(), playback.y() + 148);
        EXPECT_GE(in_page("buffer_summary_text").height(), 64);
        const QRectF toggle = WindowUnderTest::scene_rect(*switch_of("autoplay_row"));
        EXPECT_EQ(toggle.size(), QSizeF(36, 20));
        EXPECT_EQ(toggle.right(), WindowUnderTest::scene_rect(*part("autoplay_row")).right());
        // The library body's switch row and clearing bar end at the bottom of its 164 px.
        const QRectF library = in_page("library_card").adjusted(20, 52, -20, -12);
        const qreal privacy = part("privacy_text")->implicitHeight();
        const qreal bottom = std::max(library.bottom(), library.y() + privacy + 10 + 44 + 10 + 36);
        EXPECT_EQ(in_page("history_clear_bar").bottom(), bottom);
        EXPECT_EQ(in_page("history_row").bottom(), bottom - 46);
        EXPECT_EQ(in_page("history_clear_button").x(), library.x());
        EXPECT_EQ(part("history_clear_button")->width(), part("history_clear_button")->implicitWidth());
        // The graphics texts share the room of the 58 px body.
        const QRectF graphics = in_page("graphics_card").adjusted(20, 52, -20, -12);
        EXPECT_EQ(in_page("graphics_status_text").y(), graphics.y());
        EXPECT_EQ(in_page("graphics_description").y(), in_page("graphics_status_text").bottom() + 6);
        EXPECT_GE(in_page("graphics_description").bottom(), graphics.bottom());
    }
}

// The viewport leaves 8 px above the column and 24 below; the vertical bar shows only while the page scrolls.
TEST_F(SettingsPageTest, ViewportAndScrollBar) {
    QQuickItem* view = part("settings_scroll_view");
    const qreal column = part("page_column")->height();
    EXPECT_EQ(column, part("page_title")->height() + 940 + 64);
    QQuickItem* bar = nullptr;
    for (QQuickItem* child : view->childItems()) {
        if (child->objectName() == QLatin1String("page_scroll_bar")) bar = child;
    }
    ASSERT_NE(bar, nullptr);
    w.window().setMinimumHeight(0);
    for (int height : {500, 900, 1080}) {
        SCOPED_TRACE(height);
        w.resize(1296, height);
        w.grab();
        const qreal h = height - 56;
        EXPECT_EQ(view->height(), h);
        EXPECT_EQ(num(view, "contentHeight"), std::max(h, column + 32));
        EXPECT_EQ(bar->property("policy").toInt() == 2 /* always on */, column + 32 > h);
    }
}

// The settings table names the page's row of each setting.
TEST_F(SettingsPageTest, EverySettingOfTheTableHasItsRow) {
    for (const SettingRow& row : kSettings) {
        const std::string name(row.page_row);
        EXPECT_NE(first_below(page(), QString::fromStdString(name)), nullptr) << row.stored.key;
    }
}

// Each switch shows its window value; a click writes the value before the callback reports it; a change from
// the window moves the switch and reports nothing; the texts and the keyboard do not flip it.
TEST_F(SettingsPageTest, SwitchesFollowTheWindowBothWays) {
    struct Case {
        const char* row;
        const char* property;
        void (MainWindow::*signal)(bool);
    };
    for (const Case& c : {Case{"autoplay_row", "autoplay_enabled", &MainWindow::autoplay_toggled},
                          Case{"home_discover_row", "home_discover_enabled", &MainWindow::home_discover_toggled},
                          Case{"history_row", "history_enabled", &MainWindow::history_toggled}}) {
        SCOPED_TRACE(c.row);
        std::vector<std::pair<bool, bool>> reports;  // argument, window value when raised
        QObject context;
        QObject::connect(&w.mw(), c.signal, &context,
                         [&](bool on) { reports.emplace_back(on, w.mw().property(c.property).toBool()); });
        QQuickItem* toggle = switch_of(c.row);
        ASSERT_TRUE(w.mw().property(c.property).toBool());
        EXPECT_TRUE(toggle->property("checked").toBool());

        click(toggle);
        EXPECT_FALSE(w.mw().property(c.property).toBool());
        EXPECT_FALSE(toggle->property("checked").toBool());
        ASSERT_EQ(reports, (std::vector<std::pair<bool, bool>>{{false, false}}));

        // After the click, a change from the window still moves the switch, without a report.
        w.mw().setProperty(c.property, true);
        w.grab();
        EXPECT_TRUE(toggle->property("checked").toBool());

        click(first_below(part(c.row), QStringLiteral("settings_row_title")));
        click(first_below(part(c.row), QStringLiteral("settings_row_description")));
        QTest::keyClick(&w.window(), Qt::Key_Space);
        QTest::keyClick(&w.window(), Qt::Key_Return);
        w.grab();
        EXPECT_TRUE(toggle->property("checked").toBool());
        EXPECT_TRUE(w.mw().property(c.property).toBool());
        EXPECT_EQ(reports.size(), 1u);

        // The switch is a checkbox labelled by the title, and its default action is a click.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(toggle);
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::CheckBox);
        EXPECT_EQ(face->text(QAccessible::Name),
                  first_below(part(c.row), QStringLiteral("settings_row_title"))->property("text").toString());
        EXPECT_TRUE(face->state().checked);
        ASSERT_NE(face->actionInterface(), nullptr);
        face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        w.grab();
        EXPECT_EQ(reports, (std::vector<std::pair<bool, bool>>{{false, false}, {false, false}}));
        w.mw().setProperty(c.property, true);
        w.grab();
        EXPECT_TRUE(toggle->property("checked").toBool());
    }
    // Tab never lands on a switch.
    for (int i = 0; i < 30; ++i) {
        QTest::keyClick(&w.window(), Qt::Key_Tab);
        const QQuickItem* focused = w.window().activeFocusItem();
        ASSERT_TRUE(focused == nullptr || focused->objectName() != QStringLiteral("settings_row_switch")) << i;
    }
}

// The buffer box shows the window's choice; a pick writes it before `buffer_selected` reports the index; a
// choice put back by the handler moves the box back without a second report.
TEST_F(SettingsPageTest, BufferChoiceFollowsTheWindowBothWays) {
    QQuickItem* combo = part("buffer_combo");
    EXPECT_EQ(combo->property("currentIndex").toInt(), 1);
    EXPECT_EQ(combo->property("currentText").toString(), QStringLiteral("Tampon cible : 30 secondes"));
    std::vector<std::pair<int, int>> reports;  // index, window choice when raised
    bool refuse = false;
    QObject context;
    QObject::connect(&w.mw(), &MainWindow::buffer_selected, &context, [&](int index) {
        reports.emplace_back(index, w.mw().buffer_choice());
        if (refuse) {
            w.mw().set_buffer_choice(1);
            w.mw().set_buffer_summary(QStringLiteral("Choix de tampon invalide."));
        }
    });
    const auto pick = [&](int entry) {
        click(combo);
        auto* popup = combo->property("popup").value<QObject*>();
        ASSERT_TRUE(process_until([&] { return popup->property("opened").toBool(); }));
        auto* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* delegate = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, delegate), Q_ARG(int, entry));
        ASSERT_NE(delegate, nullptr);
        click(delegate);
        ASSERT_TRUE(process_until([&] { return !popup->property("visible").toBool(); }));
    };
    pick(2);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{2, 2}}));
    EXPECT_EQ(combo->property("currentIndex").toInt(), 2);

    w.mw().set_buffer_choice(0);
    w.grab();
    EXPECT_EQ(combo->property("currentIndex").toInt(), 0);
    EXPECT_EQ(reports.size(), 1u);

    refuse = true;
    pick(2);
    EXPECT_EQ(reports, (std::vector<std::pair<int, int>>{{2, 2}, {2, 2}}));
    EXPECT_EQ(combo->property("currentIndex").toInt(), 1);
    EXPECT_EQ(text("buffer_summary_text"), QStringLiteral("Choix de tampon invalide."));

    // The keyboard picks too, through the same path.
    refuse = false;
    combo->forceActiveFocus();
    QTest::keyClick(&w.window(), Qt::Key_Up);
    w.grab();
    EXPECT_EQ(reports.back(), std::make_pair(0, 0));
    EXPECT_EQ(w.mw().buffer_choice(), 0);
}

// Two clicks clear the history; the armed state survives other controls and not the page's closing.
TEST_F(SettingsPageTest, HistoryClearingTakesTwoClicks) {
    int requests = 0;
    QObject context;
    QObject::connect(&w.mw(), &MainWindow::history_clear_requested, &context, [&] { ++requests; });
    const QString idle = QStringLiteral("Effacer l’historique");
    const QString armed = QStringLiteral("Confirmer la suppression");
    QQuickItem* button = part("history_clear_button");
    EXPECT_EQ(button->property("text").toString(), idle);
    const qreal idle_width = button->width();

    click(button);
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(button->property("text").toString(), armed);
    EXPECT_NE(button->width(), idle_width);
    EXPECT_EQ(button->width(), button->implicitWidth());
    click(switch_of("history_row"));
    EXPECT_EQ(button->property("text").toString(), armed);
    click(button);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(button->property("text").toString(), idle);
    click(button);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(button->property("text").toString(), armed);

    close();
    open();
    button = part("history_clear_button");
    EXPECT_EQ(button->property("text").toString(), idle);
    click(button);
    EXPECT_EQ(requests, 1);
}

// The engine card at start, its rows with their flags, and its buttons disabled while an operation runs.
TEST_F(SettingsPageTest, EngineRowsFollowTheFlags) {
    // A fresh window: no engine report yet.
    EXPECT_EQ(text("engine_summary_text"), QStringLiteral("yt-dlp : Détection…"));
    EXPECT_EQ(text("engine_last_check_text"), QStringLiteral("Dernière vérification : Jamais"));
    EXPECT_EQ(text("engine_check_button"), QStringLiteral("Opération en cours…"));
    EXPECT_FALSE(part("engine_check_button")->isEnabled());
    EXPECT_EQ(first_below(page(), QStringLiteral("install_update_row")), nullptr);
    EXPECT_EQ(first_below(page(), QStringLiteral("rollback_row")), nullptr);
    scroll_to_end();

    int checks = 0, installs = 0, rollbacks = 0;
    QObject context;
    QObject::connect(&w.mw(), &MainWindow::engine_check_requested, &context, [&] { ++checks; });
    QObject::connect(&w.mw(), &MainWindow::engine_install_requested, &context, [&] { ++installs; });
    QObject::connect(&w.mw(), &MainWindow::engine_rollback_requested, &context, [&] { ++rollbacks; });

    struct Case {
        bool update, rollback;
        qreal rollback_y, message_y;
    };
    for (const Case& c : {Case{false, false, 0, 122}, Case{true, false, 0, 166}, Case{false, true, 122, 166},
                          Case{true, true, 166, 210}}) {
        SCOPED_TRACE(std::to_string(c.update) + std::to_string(c.rollback));
        w.mw().set_engine_update_available(c.update);
        w.mw().set_engine_rollback_available(c.rollback);
        w.mw().set_engine_busy(true);
        w.grab();
        QQuickItem* section = part("engine_section");
        QQuickItem* install = first_below(section, QStringLiteral("install_update_row"));
        QQuickItem* rollback = first_below(section, QStringLiteral("rollback_row"));
        ASSERT_EQ(install != nullptr, c.update);
        ASSERT_EQ(rollback != nullptr, c.rollback);
        const auto at = [&](QQuickItem* item) { return section->mapFromItem(item, QPointF(0, 0)).y(); };
        if (install) {
            EXPECT_EQ(at(install), 122);
            EXPECT_EQ(install->size(), QSizeF(section->width(), 36));
            EXPECT_TRUE(install->property("primary").toBool());
            EXPECT_EQ(install->property("text").toString(), QStringLiteral("Installer la mise à jour"));
        }
        if (rollback) {
            EXPECT_EQ(at(rollback), c.rollback_y);
            EXPECT_EQ(rollback->size(), QSizeF(section->width(), 36));
            EXPECT_FALSE(rollback->property("primary").toBool());
            EXPECT_EQ(rollback->property("text").toString(), QStringLiteral("Revenir à la version précédente"));
        }
        QQuickItem* message = part("engine_message_text");
        EXPECT_EQ(at(message), c.message_y);
        EXPECT_EQ(message->height(), 250 - c.message_y);

        // Busy: every engine button is disabled, and neither a click nor a key nor the accessibility action
        // reaches the window.
        for (QQuickItem* button : {part("engine_check_button"), install, rollback}) {
            if (button == nullptr) continue;
            EXPECT_FALSE(button->isEnabled());
            click(button);
            QTest::keyClick(&w.window(), Qt::Key_Return);
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        }
        EXPECT_EQ(checks + installs + rollbacks, 0);

        w.mw().set_engine_busy(false);
        w.grab();
        EXPECT_EQ(text("engine_check_button"), QStringLiteral("Rechercher une mise à jour"));
        for (QQuickItem* button : {part("engine_check_button"), install, rollback}) {
            if (button == nullptr) continue;
            EXPECT_TRUE(button->isEnabled());
            click(button);
        }
        EXPECT_EQ(std::make_tuple(checks, installs, rollbacks),
                  std::make_tuple(1, c.update ? 1 : 0, c.rollback ? 1 : 0));
        checks = installs = rollbacks = 0;
    }
    // An operation that ends and clears the update flag drops its row in the same update that re-enables the rest.
    w.mw().set_engine_busy(true);
    w.grab();
    w.mw().set_engine_update_available(false);
    w.mw().set_engine_busy(false);
    w.grab();
    EXPECT_EQ(first_below(page(), QStringLiteral("install_update_row")), nullptr);
    EXPECT_TRUE(first_below(page(), QStringLiteral("rollback_row"))->isEnabled());
}

// Long engine texts stay in their lines, and every text of the page is plain text whatever it holds.
TEST_F(SettingsPageTest, TextsStayPlainAndInTheirLines) {
    const QString markup = QStringLiteral("<b>gras</b> &amp; <a href=\"x\">lien</a>");
    w.mw().set_engine_summary(markup + QStringLiteral(" ") + QString(QStringLiteral("très long ")).repeated(40));
    w.mw().set_engine_last_check(QString(QStringLiteral("26/12/2026 18:00 ")).repeated(30));
    w.mw().set_engine_message(markup);
    w.mw().set_buffer_summary(markup);
    w.mw().set_graphics_status(markup);
    w.grab();
    EXPECT_EQ(part("engine_summary_text")->height(), 40);
    EXPECT_TRUE(part("engine_summary_text")->property("truncated").toBool());
    EXPECT_EQ(part("engine_last_check_text")->height(), 22);
    EXPECT_TRUE(part("engine_last_check_text")->property("truncated").toBool());
    EXPECT_EQ(text("engine_message_text"), markup);
    int texts = 0;
    for (QQuickItem* item : w.items(QString())) {
        if (!page()->isAncestorOf(item) || !item->inherits("QQuickText")) continue;
        ++texts;
        EXPECT_EQ(item->property("textFormat").toInt(), Qt::PlainText)
            << item->property("text").toString().toStdString();
    }
    EXPECT_GT(texts, 10);
}

// Screenshots at three widths with 0, 1 and 2 engine rows; pixels checked at the rectangles the page computes.
TEST_F(SettingsPageTest, Screenshots) {
    w.mw().set_engine_busy(false);
    w.mw().set_engine_summary(QStringLiteral("2025.01.15 (copie locale)"));
    w.mw().set_engine_message(QStringLiteral("Aucune mise à jour disponible."));
    for (int width : {700, 1096, 2400}) {
        w.resize(width, 900);
        part("settings_scroll_view")->setProperty("contentY", 0);
        QTest::mouseMove(&w.window(), QPoint(width - 4, 60));
        const QImage top = w.grab();
        EXPECT_TRUE(keep_screenshot(
            top, QString::fromStdString("settings_" + renderer_name() + "_" + std::to_string(width) + "_top")));
        const QRectF playback = WindowUnderTest::scene_rect(*part("playback_card"));
        EXPECT_TRUE(near(top.pixel(int(playback.x()) + 8, int(playback.center().y())), QColor(0x17, 0x1A, 0x20)));
        const QRectF knob = WindowUnderTest::scene_rect(*switch_of("autoplay_row"));
        EXPECT_TRUE(near(top.pixel(int(knob.x()) + 6, int(knob.center().y())), QColor(0x55, 0xDE, 0xC5)));
        for (int rows : {0, 1, 2}) {
            SCOPED_TRACE(std::to_string(width) + " " + std::to_string(rows));
            w.mw().set_engine_update_available(rows >= 1);
            w.mw().set_engine_rollback_available(rows >= 2);
            // The pointer away from every button, so none shows its hover colour.
            QTest::mouseMove(&w.window(), QPoint(width - 4, 60));
            scroll_to_end();
            const QImage shot = w.grab();
            ASSERT_FALSE(shot.isNull());
            EXPECT_TRUE(keep_screenshot(shot, QString::fromStdString("settings_" + renderer_name() + "_" +
                                                                     std::to_string(width) + "_" +
                                                                     std::to_string(rows))));
            const QRectF card = WindowUnderTest::scene_rect(*part("engine_card"));
            const QRectF page_box = WindowUnderTest::scene_rect(*page());
            EXPECT_TRUE(near(shot.pixel(int(page_box.right()) - 20, int(card.center().y())), QColor(0x0E, 0x10, 0x14)));
            EXPECT_TRUE(near(shot.pixel(int(card.x()) + 8, int(card.bottom()) - 6), QColor(0x17, 0x1A, 0x20)));
            EXPECT_TRUE(near(shot.pixel(int(card.x()) + 4, int(card.y()) + 4), QColor(0x0E, 0x10, 0x14), 12))
                << "rounded corner";
            const QRectF check = WindowUnderTest::scene_rect(*part("engine_check_button"));
            EXPECT_TRUE(near(shot.pixel(int(check.x()) + 20, int(check.center().y())), QColor(0x21, 0x25, 0x2D)));
            if (rows >= 1) {
                const QRectF install = WindowUnderTest::scene_rect(*part("install_update_row"));
                EXPECT_TRUE(
                    near(shot.pixel(int(install.x()) + 20, int(install.center().y())), QColor(0x55, 0xDE, 0xC5)));
            }
            if (rows >= 2) {
                const QRectF rollback = WindowUnderTest::scene_rect(*part("rollback_row"));
                EXPECT_TRUE(
                    near(shot.pixel(int(rollback.x()) + 20, int(rollback.center().y())), QColor(0x21, 0x25, 0x2D)));
            }
            // The mint message line, below the last button.
            const QRectF message = WindowUnderTest::scene_rect(*part("engine_message_text"));
            bool mint = false;
            for (int x = int(message.x()); x < int(message.x()) + 120 && !mint; ++x) {
                for (int y = int(message.y()); y < int(message.y()) + 16 && !mint; ++y) {
                    mint = near(shot.pixel(x, y), QColor(0x55, 0xDE, 0xC5), 40);
                }
            }
            EXPECT_TRUE(mint);
        }
    }
}

}  // namespace
}  // namespace brisquelle::testing
