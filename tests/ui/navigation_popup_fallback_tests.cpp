// Without a QApplication (a QGuiApplication on the offscreen platform) no native menu can be built: the native
// menu declines instead of aborting, and the search field's edit menu falls back to the toolkit's popup.

// This process has a QGuiApplication only: QtTest's key helpers must not take qApp for a QApplication, as they
// do when Qt Widgets is linked (a downcast to a type the object does not have).
#undef QT_WIDGETS_LIB

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

#include "fixtures/warning_guard.h"
#include "navigation_test_support.h"
#include "window/native_menu.h"

namespace brisquelle {
namespace {

QQuickItem* named(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = named(child, name)) return found;
    }
    return nullptr;
}

TEST(PopupFallback, EditMenuWithoutWidgetApplication) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QT_QUICK_BACKEND", "software", 1);
    QTemporaryDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    int argc = 1;
    char name[] = "fallback_tests";
    char* argv[] = {name, nullptr};
    testing::install_warning_guard();
    QGuiApplication app(argc, argv);
    {
        QQmlApplicationEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine.loadData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Brisquelle\n"
                        "ApplicationWindow { width: 400; height: 200; visible: true\n"
                        "  SearchBox { objectName: 'box'; x: 20; y: 20; width: 300 } }");
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

        // The native menu declines: there is no QApplication to build a QMenu with.
        int chosen = -1;
        EXPECT_FALSE(show_native_context_menu(window, {NativeMenuEntry{.title = QStringLiteral("Copier")}},
                                              QPointF(10, 10), [&](int index, const NativeMenuEntry&) { chosen = index; }));
        EXPECT_EQ(chosen, -1);

        QQuickItem* box = named(window->contentItem(), QStringLiteral("box"));
        QQuickItem* field = named(box, QStringLiteral("search_field"));
        field->forceActiveFocus();
        testing::type_text(window, QStringLiteral("jazz"));
        QQuickItem* area = named(box, QStringLiteral("search_text_area"));
        QTest::mouseClick(window, Qt::RightButton, {}, area->mapToScene(QPointF(30, 19)).toPoint());
        QObject* popup = box->findChild<QObject*>(QStringLiteral("search_edit_popup"));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
        // At the pointer, in the text area's coordinates.
        EXPECT_EQ(popup->property("x").toReal(), 30);
        EXPECT_EQ(popup->property("y").toReal(), 19);
        const auto item_at = [&](int index) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(popup, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
            return item;
        };
        QStringList titles;
        for (int i = 0; i < 4; ++i)
            if (QQuickItem* item = item_at(i)) titles << item->property("text").toString();
        EXPECT_EQ(titles, (QStringList{"Couper", "Copier", "Coller", "Tout sélectionner"}));

        // "Tout sélectionner" from the popup.
        ASSERT_NE(item_at(3), nullptr);
        QMetaObject::invokeMethod(item_at(3), "triggered");
        EXPECT_EQ(field->property("selectedText").toString(), QStringLiteral("jazz"));

        // A second request: one popup, at the new point.
        QTest::mouseClick(window, Qt::RightButton, {}, area->mapToScene(QPointF(60, 10)).toPoint());
        EXPECT_TRUE(QTest::qWaitFor([&] { return popup->property("opened").toBool(); }));
        EXPECT_EQ(popup->property("x").toReal(), 60);
        EXPECT_EQ(box->findChildren<QObject*>(QStringLiteral("search_edit_popup")).size(), 1);
    }
}

}  // namespace
}  // namespace brisquelle
