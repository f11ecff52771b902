// The header search box with its edit menu (the real xcb QMenu) and the video context menu, in the real window
// with the real X clipboard.

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

#include "fixtures/gui/x_input.h"
#include "navigation_test_support.h"
#include "window_under_test.h"

namespace brisquelle::testing {
namespace {

using namespace std::chrono_literals;

class SearchBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        box = w.find("search_box");
        field = descendant(box, "search_field");
        ASSERT_NE(field, nullptr);
    }
    QPoint at(QQuickItem* item, QPointF local) { return item->mapToScene(local).toPoint(); }
    QString text() { return field->property("text").toString(); }
    QString placeholder() { return descendant(box, "search_placeholder")->property("text").toString(); }
    void focus_and_type(const QString& typed) {
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, at(box, QPointF(6, 20)));
        EXPECT_TRUE(field->hasActiveFocus());
        type_text(&w.window(), typed);
    }
    // Opens the edit menu by a right click in the text area and waits for the native menu.
    QMenu* open_edit_menu() {
        QTest::mouseClick(&w.window(), Qt::RightButton, {}, at(descendant(box, "search_text_area"), QPointF(20, 19)));
        QMenu* menu = nullptr;
        process_until([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
        return menu;
    }
    void choose(const QString& title) {
        QMenu* menu = open_edit_menu();
        ASSERT_NE(menu, nullptr);
        QStringList titles;
        for (QAction* action : menu->actions()) titles << action->text();
        EXPECT_EQ(titles, (QStringList{"Couper", "Copier", "Coller", "Tout sélectionner"}));
        for (QAction* action : menu->actions())
            if (action->text() == title) action->trigger();
        menu->close();
        process_for(30ms);
    }

    WindowUnderTest w;
    QQuickItem* box = nullptr;
    QQuickItem* field = nullptr;
};

TEST_F(SearchBoxTest, SubmitsTheTextAsTypedUnlessBusy) {
    QSignalSpy requested(&w.mw(), &MainWindow::search_requested);
    focus_and_type(QString());
    QTest::keyClick(&w.window(), Qt::Key_Return);
    ASSERT_EQ(requested.count(), 1);
    EXPECT_EQ(requested[0][0].toString(), QString());

    type_text(&w.window(), QStringLiteral("  chat  "));
    QTest::keyClick(&w.window(), Qt::Key_Enter);
    ASSERT_EQ(requested.count(), 2);
    EXPECT_EQ(requested[1][0].toString(), QStringLiteral("  chat  "));

    // While a search runs: neither Enter nor the search button, and the text stays.
    w.mw().set_search_busy(true);
    QTest::keyClick(&w.window(), Qt::Key_Return);
    QQuickItem* button = w.find("search_button");
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, at(button, QPointF(32, 20)));
    EXPECT_EQ(requested.count(), 2);
    EXPECT_EQ(text(), QStringLiteral("  chat  "));
    EXPECT_EQ(accessible_name(button), QStringLiteral("Recherche en cours"));
    w.mw().set_search_busy(false);
    EXPECT_EQ(accessible_name(button), QStringLiteral("Rechercher"));
    EXPECT_EQ(accessible_name(field), QStringLiteral("Recherche YouTube"));
    EXPECT_EQ(accessible_role(field), QAccessible::EditableText);
}

TEST_F(SearchBoxTest, ClearButtonPlaceholderAndPreedit) {
    QQuickItem* clear = descendant(box, "search_clear_button");
    EXPECT_EQ(placeholder(), QStringLiteral("Rechercher"));
    EXPECT_EQ(descendant(clear, "search_box_clear_icon"), nullptr);
    focus_and_type(QStringLiteral("lofi"));
    EXPECT_EQ(placeholder(), QString());
    EXPECT_NE(descendant(clear, "search_box_clear_icon"), nullptr);

    // The clear button: the field empties and keeps the focus, from the focus elsewhere.
    w.find("navigation_panel")->forceActiveFocus();
    EXPECT_FALSE(field->hasActiveFocus());
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, at(clear, QPointF(16, 16)));
    EXPECT_EQ(text(), QString());
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(placeholder(), QStringLiteral("Rechercher"));
    EXPECT_EQ(descendant(clear, "search_box_clear_icon"), nullptr);
    // Its accessibility action on an empty field only moves the focus.
    w.find("navigation_panel")->forceActiveFocus();
    EXPECT_TRUE(press_action(clear));
    EXPECT_TRUE(field->hasActiveFocus());
    EXPECT_EQ(accessible_name(clear), QStringLiteral("Effacer la recherche"));

    // A pending composition hides the placeholder.
    QInputMethodEvent compose(QStringLiteral("ni"), {});
    QCoreApplication::sendEvent(field, &compose);
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(placeholder(), QString());
    QInputMethodEvent cancel(QString(), {});
    QCoreApplication::sendEvent(field, &cancel);
    EXPECT_EQ(placeholder(), QStringLiteral("Rechercher"));
}

TEST_F(SearchBoxTest, GeometryAtSixHundredFortyWide) {
    w.resize(640, 520);
    QQuickItem* area = descendant(box, "search_text_area");
    const qreal width = box->width();
    EXPECT_EQ(WindowUnderTest::scene_rect(*box).height(), 40);
    EXPECT_EQ(area->position(), QPointF(18, 1));
    EXPECT_EQ(area->width(), width - 62);
    EXPECT_EQ(descendant(box, "search_box_icon"), nullptr);
    EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#2C313B"));
    EXPECT_EQ(descendant(box, "search_clear_button")->position(), QPointF(width - 38, 4));

    field->forceActiveFocus();
    EXPECT_EQ(area->position(), QPointF(42, 1));
    EXPECT_EQ(area->width(), width - 86);
    QQuickItem* magnifier = descendant(box, "search_box_icon");
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(QRectF(magnifier->mapToItem(box, QPointF(0, 0)), magnifier->size()), QRectF(14, 11, 18, 18));
    EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#55DEC5"));

    // A long text scrolls so that the cursor at its end stays inside the visible width.
    type_text(&w.window(), QString(80, QChar('m')));
    const qreal visible = width - 86;
    EXPECT_LT(field->x(), 0);
    EXPECT_NEAR(field->x() + field->property("cursorRectangle").toRectF().x(), visible - 1, 0.5);
    QTest::keyClick(&w.window(), Qt::Key_Home);
    EXPECT_EQ(field->x(), 0);
}

TEST_F(SearchBoxTest, EditMenuActsOnTheField) {
    focus_and_type(QStringLiteral("cuisine facile"));
    QApplication::clipboard()->setText(QStringLiteral("avant"));

    // No selection: copy and cut change nothing.
    choose(QStringLiteral("Copier"));
    choose(QStringLiteral("Couper"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("avant"));
    EXPECT_EQ(text(), QStringLiteral("cuisine facile"));

    choose(QStringLiteral("Tout sélectionner"));
    QMenu* menu = open_edit_menu();
    ASSERT_NE(menu, nullptr);
    process_for(50ms);
    EXPECT_TRUE(keep_screenshot(menu->grab().toImage(), "navigation_edit_menu_" + QString::fromStdString(renderer_name())));
    menu->close();
    EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("cuisine facile"));
    choose(QStringLiteral("Copier"));
    EXPECT_TRUE(process_until([] { return QApplication::clipboard()->text() == QStringLiteral("cuisine facile"); }));
    choose(QStringLiteral("Couper"));
    EXPECT_EQ(text(), QString());
    EXPECT_EQ(placeholder(), QStringLiteral("Rechercher"));
    choose(QStringLiteral("Coller"));
    EXPECT_EQ(text(), QStringLiteral("cuisine facile"));
    EXPECT_NE(descendant(descendant(box, "search_clear_button"), "search_box_clear_icon"), nullptr);
}

// The edit menu through the X server, where the open menu holds the pointer and the keyboard: the menus are the
// X windows of this process besides the main window.
class EditMenuThroughX : public SearchBoxTest {
protected:
    void SetUp() override {
        SearchBoxTest::SetUp();
        ASSERT_TRUE(input.ok()) << input.error();
        const auto rect = input.screen_rect(main_window());
        ASSERT_TRUE(rect.has_value());
        origin = QPoint(rect->x, rect->y);
    }
    unsigned long main_window() { return static_cast<unsigned long>(w.window().winId()); }
    struct Menu {
        unsigned long window = 0;
        XInput::Rect rect;
    };
    std::vector<Menu> menus() {
        std::vector<Menu> found;
        for (unsigned long window : input.windows_of_process(static_cast<int>(::getpid()))) {
            if (window == main_window()) continue;
            if (const auto rect = input.screen_rect(window)) found.push_back({window, *rect});
        }
        return found;
    }
    // A click with `button` at `at` (window coordinates); returns the point on the screen.
    QPoint click_at(QPoint at, unsigned button) {
        const QPoint screen = origin + at;
        input.move_pointer(screen.x(), screen.y());
        process_for(30ms);
        input.click(button);
        return screen;
    }

    XInput input{std::getenv("DISPLAY")};
    QPoint origin;
};

// After each right click in the text area (outside any open menu) one menu window is mapped, at the pointer;
// after an Escape, a choice or a left click outside it, none.
TEST_F(EditMenuThroughX, EveryRightClickOpensTheEditMenuAtThePointer) {
    enum class Act { RightClick, Escape, ChooseFirst, LeftClickOutside };
    struct Step {
        Act act;
        QPoint at;  // window coordinates of a click in the text area
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Step escape{Act::Escape, {}};
    const Case cases[] = {
        {"right, right, Escape, right",
         {{Act::RightClick, {450, 28}}, {Act::RightClick, {700, 30}}, escape, {Act::RightClick, {500, 28}}}},
        {"three rights in a row",
         {{Act::RightClick, {450, 28}}, {Act::RightClick, {700, 30}}, {Act::RightClick, {500, 28}}}},
        {"right, Escape, right, Escape, right",
         {{Act::RightClick, {450, 28}}, escape, {Act::RightClick, {460, 20}}, escape, {Act::RightClick, {600, 34}}}},
        {"a choice, then right",
         {{Act::RightClick, {450, 28}}, {Act::ChooseFirst, {}}, {Act::RightClick, {650, 28}}}},
        {"a left click outside, then right",
         {{Act::RightClick, {450, 28}}, {Act::LeftClickOutside, {}}, {Act::RightClick, {480, 30}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "step " << i);
            const Step& step = c.steps[i];
            const std::vector<Menu> before = menus();
            if (step.act == Act::RightClick) {
                const QPoint screen = click_at(step.at, 3);
                // One menu, at the pointer (a menu that stays up at its old place does not count).
                EXPECT_TRUE(process_until([&] {
                    const auto shown = menus();
                    return shown.size() == 1 && shown[0].rect.x == screen.x() && shown[0].rect.y == screen.y();
                })) << "no menu at " << screen.x() << "," << screen.y() << "; " << menus().size() << " menu(s)";
                continue;
            }
            ASSERT_EQ(before.size(), 1u);
            if (step.act == Act::Escape) {
                input.key("Escape");
            } else if (step.act == Act::ChooseFirst) {
                // "Couper", the first entry: nothing selected, so the field keeps its text.
                click_at(QPoint(before[0].rect.x + 30, before[0].rect.y + 14) - origin, 1);
            } else {
                click_at(QPoint(200, 400), 1);
            }
            EXPECT_TRUE(process_until([&] { return menus().empty(); })) << menus().size() << " menu(s) left";
        }
        // The case ends with no menu up.
        if (!menus().empty()) input.key("Escape");
        EXPECT_TRUE(process_until([&] { return menus().empty(); }));
    }
}

// The menu as the X server shows it, in the window's dark colours: a dark ground, light entries.
TEST_F(EditMenuThroughX, EditMenuTakesTheWindowsDarkColours) {
    click_at(at(descendant(box, "search_text_area"), QPointF(40, 19)), 3);
    ASSERT_TRUE(process_until([&] { return menus().size() == 1; }));
    // Drawn once it is up.
    ASSERT_TRUE(process_until([&] { return QApplication::activePopupWidget() != nullptr; }));
    process_for(100ms);
    const TempDir folder;
    const QImage shot = screenshot(std::getenv("DISPLAY"), menus().front().window, folder);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(keep_screenshot(shot, "navigation_edit_menu_dark_" + QString::fromStdString(renderer_name())));
    int dark = 0, light = 0, total = 0;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int grey = qGray(shot.pixel(x, y));
            dark += grey < 48;
            light += grey > 160;
            ++total;
        }
    }
    // The ground (nearly all of it) is dark; the captions are light.
    EXPECT_GT(dark, total * 7 / 10) << dark << " of " << total;
    EXPECT_GT(light, 40) << light;
    EXPECT_LT(light, total / 5) << light;
    input.key("Escape");
    EXPECT_TRUE(process_until([&] { return QApplication::activePopupWidget() == nullptr; }));
}

class VideoMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(w.ok()) << w.error();
        w.resize(1000, 700);
        w.mw().set_menu_video_url(url);
        // Escape reaches the popup through the window's keyboard focus: the window must be the active one.
        w.window().requestActivate();
        EXPECT_TRUE(process_until([&] { return w.window().isActive(); }));
    }
    void open(int kind, int index, QPointF anchor) {
        ASSERT_TRUE(QMetaObject::invokeMethod(&w.window(), "open_video_menu", Q_ARG(int, kind),
                                              Q_ARG(int, index), Q_ARG(QPointF, anchor)));
        process_for(30ms);
    }
    // A closed menu is released once the event loop handles deferred deletions.
    static bool released(const QPointer<QObject>& menu) {
        return process_until([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return menu.isNull();
        });
    }
    QObject* shown() { return w.find("video_menu_host")->property("shown").value<QObject*>(); }
    QQuickItem* row(const char* name) {
        return descendant(shown()->property("contentItem").value<QQuickItem*>(), name);
    }

    const QString url = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");
    WindowUnderTest w;
};

TEST_F(VideoMenu, AnchorsClampedAndRowGeometry) {
    struct Case {
        QPointF anchor;
        QPointF menu;
    };
    const Case cases[] = {{{900, 100}, {700, 100}}, {{980, 100}, {752, 100}}, {{150, 100}, {8, 100}},
                          {{500, 600}, {300, 512}}};
    QPointer<QObject> previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.anchor.x() << "," << c.anchor.y());
        open(0, 3, c.anchor);
        QObject* menu = shown();
        ASSERT_NE(menu, nullptr);
        // A new menu replaces the one before.
        if (previous) {
            EXPECT_FALSE(previous->property("visible").toBool());
        }
        EXPECT_TRUE(released(previous));
        previous = menu;
        EXPECT_TRUE(menu->property("visible").toBool());
        EXPECT_EQ(QPointF(menu->property("x").toReal(), menu->property("y").toReal()), c.menu);
        EXPECT_EQ(menu->property("width").toReal(), 240);
        EXPECT_EQ(menu->property("height").toReal(), 168);
        const char* rows[] = {"video_menu_favorite", "video_menu_subscribe", "video_menu_channel", "video_menu_copy"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(WindowUnderTest::scene_rect(*row(rows[i])), QRectF(c.menu + QPointF(0, 2 + 40 * i), QSizeF(240, 40)));
    }
    EXPECT_TRUE(keep_screenshot(w.grab(), "navigation_video_menu_" + QString::fromStdString(renderer_name())));
    // Escape closes it.
    QTest::keyClick(&w.window(), Qt::Key_Escape);
    EXPECT_TRUE(released(shown()));
}

TEST_F(VideoMenu, RowsShowTheResolvedLabelsAndAct) {
    // The core's handler runs before the menu shows: its labels are the ones on the rows.
    using Kind = MainWindow::ListKind;
    QObject::connect(&w.mw(), &MainWindow::video_menu_requested, &w.window(), [&](Kind kind, int index) {
        const bool news_row = kind == Kind::News && index == 1;
        w.mw().set_menu_favorite_label(news_row ? QStringLiteral("Retirer des favoris") : QString());
        w.mw().set_menu_subscribe_label(QStringLiteral("Se désabonner"));
    });
    open(2, 1, {400, 300});
    EXPECT_EQ(row("video_menu_favorite")->property("label").toString(), QStringLiteral("Retirer des favoris"));
    EXPECT_EQ(row("video_menu_subscribe")->property("label").toString(), QStringLiteral("Se désabonner"));
    EXPECT_EQ(accessible_name(row("video_menu_channel")), QStringLiteral("Voir la chaîne"));

    QSignalSpy channel(&w.mw(), &MainWindow::menu_channel_requested);
    EXPECT_TRUE(press_action(row("video_menu_channel")));
    EXPECT_EQ(channel.count(), 1);
    EXPECT_TRUE(released(shown()));

    // "Copier le lien": the link on the clipboard, then copy_link, then menu_link_copied; the menu closes.
    open(2, 1, {400, 300});
    std::vector<QString> order;
    QObject::connect(&w.mw(), &MainWindow::copy_link, &w.window(), [&](const QString& link) {
        order.push_back("copy_link " + link);
        EXPECT_EQ(QApplication::clipboard()->text(), url);
    });
    QObject::connect(&w.mw(), &MainWindow::menu_link_copied, &w.window(), [&] { order.push_back("menu_link_copied"); });
    QTest::mouseClick(&w.window(), Qt::LeftButton, {},
                      WindowUnderTest::scene_rect(*row("video_menu_copy")).center().toPoint());
    EXPECT_EQ(order, (std::vector<QString>{"copy_link " + url, "menu_link_copied"}));
    EXPECT_TRUE(released(shown()));
}

// The click that closes the menu does nothing else, whether it lands outside the menu (here on the header's
// settings button) or inside it off its rows (the 6 px under the last row).
TEST_F(VideoMenu, TheClickThatClosesTheMenuDoesNothingElse) {
    QSignalSpy navigated(&w.mw(), &MainWindow::navigate);
    QSignalSpy favourite(&w.mw(), &MainWindow::menu_favorite_toggled);
    QSignalSpy copied(&w.mw(), &MainWindow::menu_link_copied);
    QQuickItem* settings = w.find("settings_button");
    ASSERT_NE(settings, nullptr);
    const QPoint on_settings = WindowUnderTest::scene_rect(*settings).center().toPoint();
    const QPointF anchor(400, 300);
    struct Case {
        const char* where;
        QPoint point;
    };
    const Case cases[] = {{"outside, on a button", on_settings},
                          {"inside, under the last row", QPoint(300 + 120, 300 + 165)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        open(0, 0, anchor);
        QPointer<QObject> menu = shown();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(QPointF(menu->property("x").toReal(), menu->property("y").toReal()), QPointF(200, 300));
        QTest::mouseClick(&w.window(), Qt::LeftButton, {}, c.point);
        EXPECT_TRUE(released(menu));
        EXPECT_EQ(navigated.count(), 0);
        EXPECT_EQ(favourite.count(), 0);
        EXPECT_EQ(copied.count(), 0);
    }
    // With the menu gone, the same click acts.
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, on_settings);
    EXPECT_EQ(navigated.count(), 1);
}

TEST_F(VideoMenu, NoVideoResolvedOpensNothing) {
    // The core empties the link when the pair names no video: no menu with stale labels or another link.
    QObject::connect(&w.mw(), &MainWindow::video_menu_requested, &w.window(),
                     [&](MainWindow::ListKind, int) { w.mw().set_menu_video_url(QString()); });
    QSignalSpy copied(&w.mw(), &MainWindow::menu_link_copied);
    open(0, -1, {400, 300});
    EXPECT_EQ(shown(), nullptr);
    QTest::mouseClick(&w.window(), Qt::LeftButton, {}, QPoint(500, 380));
    EXPECT_EQ(copied.count(), 0);
}

}  // namespace
}  // namespace brisquelle::testing
